#pragma once
// The answer of a section whose reader has not been written yet.
#include <string_view>

namespace zorvan::scanner {

inline constexpr std::string_view kNotCollectedYet = "not collected yet";

}  // namespace zorvan::scanner
