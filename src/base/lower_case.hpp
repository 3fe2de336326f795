#pragma once
// Unicode lower-case mapping of a whole text, for comparisons that ignore case beyond ASCII
// (a drive's vendor name against its product name).
#include <string>
#include <string_view>

namespace zorvan::base {

// Every character mapped by Unicode's lower-case mapping (U+0130 becomes "i" and a combining
// dot above); invalid UTF-8 is read as U+FFFD. The final-sigma context rule is not applied:
// every capital sigma becomes U+03C3.
std::string unicode_lower(std::string_view text);

}  // namespace zorvan::base
