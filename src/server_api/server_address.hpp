#pragma once
// Which server the program talks to.
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::api {

// The product's own server: the one place its address is written.
inline constexpr std::string_view kBuiltInServer = "https://api.zorvan.app";

// ZORVAN_SERVER when it is set, valid Unicode and not empty (taken unchanged), otherwise the
// built-in address. Read anew at every call.
std::string server_base_url(win::Environment& env);

}  // namespace zorvan::api
