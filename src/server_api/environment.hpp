#pragma once
// Environment variables as the client reads them: through the platform, as UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::api {

// The variable's value; none when it is not set or is not valid Unicode.
std::optional<std::string> unicode_variable(win::Environment& env, std::u16string_view name);

}  // namespace zorvan::api
