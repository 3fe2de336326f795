/*
 * Sets the version and variant bits in the given bytes, then writes each byte as two lower-case
 * hex digits, high nibble first.
 */
#include "base/uuid.hpp"

namespace zorvan::base {

std::string uuid_v4_text(std::array<std::uint8_t, 16> random) {
    random[6] = static_cast<std::uint8_t>((random[6] & 0x0F) | 0x40);
    // For example, 0xFF becomes 0xBF, so this byte's first hex digit is always 8, 9, a or b.
    random[8] = static_cast<std::uint8_t>((random[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < random.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[random[i] >> 4];
        out += kHex[random[i] & 0x0F];
    }
    return out;
}

}  // namespace zorvan::base
