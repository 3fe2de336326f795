// Unicode lower-case mapping of whole texts: letters of every script with case, the one
// mapping to two characters, and what has no case.
#include <gtest/gtest.h>

#include "base/lower_case.hpp"

namespace zorvan::base {
namespace {

TEST(UnicodeLower, MapsEveryCasedScript) {
    const std::pair<const char*, const char*> cases[] = {
        {"ACME Disk 1", "acme disk 1"},
        {"ÄRZTE ÖL ÜBER", "ärzte öl über"},
        {"ΣΑΜΣΟΥΝΓΚ", "σαμσουνγκ"},  // no final-sigma rule
        {"ЖЁСТКИЙ ДИСК", "жёсткий диск"},
        {"ǅ Ǆ ǆ", "ǆ ǆ ǆ"},  // title case and upper case both map down
        {"ẞ", "ß"},
        {"\u2126 \u212A \u212B", "ω k å"},     // Ohm, Kelvin and Angstrom signs
        {"İ", "i\u0307"},                      // the one mapping to two characters
        {"\U00010400", "\U00010428"},          // outside the basic plane
        {"ﺍﻟﻘﺮﺹ 硬盘 123", "ﺍﻟﻘﺮﺹ 硬盘 123"},  // no case
        {"A\xFF"
         "B",
         "a\uFFFDb"},  // invalid UTF-8 reads as U+FFFD
        {"", ""},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(unicode_lower(text), lower) << text;
}

}  // namespace
}  // namespace zorvan::base
