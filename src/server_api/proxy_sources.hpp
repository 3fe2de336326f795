#pragma once
// Where the fallback finds proxies: the proxy environment variables and the user's own proxy
// setting (the manual proxy text of Internet Options).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"
#include "server_api/proxy.hpp"

namespace zorvan::api {

// The no-proxy list: NO_PROXY, or no_proxy when that is not set, split at ",".
std::vector<std::string> environment_proxy_exclusions(win::Environment& env);

// The first of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy that is
// set, valid Unicode and parses, with the no-proxy list; none when no variable qualifies.
std::optional<Proxy> environment_proxy(win::Environment& env);

// The proxy address named by a manual proxy text such as "http=a:80;https=b:443" or "c:3128".
std::optional<std::string> proxy_url_from_manual_text(std::string_view text);

// The user's proxy setting as a proxy address; none when the setting cannot be read or names
// no usable proxy. Only the manual proxy text counts (not auto-detection, a configuration
// script or the bypass list).
std::optional<std::string> system_proxy_url(win::UserProxySettings& settings);

// The proxies tried after the environment's: the user's setting when it names one.
std::vector<std::string> user_proxy_list(win::UserProxySettings& settings);

}  // namespace zorvan::api
