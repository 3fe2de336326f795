#pragma once
// Which server the program talks to, and by which routes.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::api {

// The product's own server: the one place its address is written.
inline constexpr std::string_view kBuiltInServer = "https://api.zorvan.app";

// ZORVAN_SERVER when it is set, valid Unicode and not empty (taken unchanged), otherwise the
// built-in address. Read anew at every call.
std::string server_base_url(win::Environment& env);

// Where a request that may take the connection fallback goes: the server's base address, and
// the proxies tried after the direct route and the environment's proxy.
struct ConnectionRoutes {
    std::string base;
    std::vector<std::string> proxies;
};

// Both read anew: the address first, then the user's proxy setting.
ConnectionRoutes connection_routes(win::Environment& env, win::UserProxySettings& user_proxy);

// The address with any user name and password removed ("https://u:p@host/x" gives
// "https://host/x", "u:p@host" gives "host"), for log lines and the like: an address from the
// environment may carry credentials.
std::string redact_url_credentials(std::string_view url);

}  // namespace zorvan::api
