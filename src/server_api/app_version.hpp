#pragma once
// The version every client of this program is built with: it goes into the user agent and
// into the request bodies that carry a version.
#include <string_view>

namespace zorvan::api {

inline constexpr std::string_view kClientVersion = "0.3.4";

}  // namespace zorvan::api
