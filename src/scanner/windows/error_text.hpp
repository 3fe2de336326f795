#pragma once
// The one text form of a failed Windows call: "{op}: Win32 error {code}{suffix}", the suffix
// left out where a caller's texts carry none.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvan::scanner {

// Whether the code is followed by its short word, for the codes that have one.
enum class CodeWords { Named, Bare };

std::string win32_error_text(std::string_view operation, std::uint32_t code, CodeWords words = CodeWords::Named);

}  // namespace zorvan::scanner
