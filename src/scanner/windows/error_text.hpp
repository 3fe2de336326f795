#pragma once
// The one text form of a failed Windows call: "{op}: Win32 error {code}{suffix}".
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvan::scanner {

std::string win32_error_text(std::string_view operation, std::uint32_t code);

}  // namespace zorvan::scanner
