#pragma once
// Version-4 UUID text from 16 random bytes (RFC 9562): the version nibble set to 4, the variant
// bits to binary 10, written as 36 lower-case characters in the groups 8-4-4-4-12.
#include <array>
#include <cstdint>
#include <string>

namespace zorvan::base {

std::string uuid_v4_text(std::array<std::uint8_t, 16> random);

}  // namespace zorvan::base
