#pragma once
// Environment variables as the client reads them: through the platform, as UTF-8.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::api {

// UTF-8 form of UTF-16 text; none when it holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units);

// The variable's value; none when it is not set or is not valid Unicode.
std::optional<std::string> unicode_variable(win::Environment& env, std::u16string_view name);

}  // namespace zorvan::api
