/*
 * Builds the UTF-16 values passed at the Windows boundary: an optional string from a wide pointer,
 * and little-endian byte images ending in a 0 unit, single or REG_MULTI_SZ. put_wide_z copies such
 * an image into a caller's buffer.
 */
#include "platform/wide.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zorvan::win {

std::optional<std::u16string> wide_from(const char16_t* text) {
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
}

std::vector<std::uint8_t> wide_bytes_z(std::u16string_view text) {
    std::vector<std::uint8_t> out = base::utf16le_bytes(text);
    out.insert(out.end(), {0, 0});
    return out;
}

std::vector<std::uint8_t> multi_sz_bytes(const std::vector<std::string>& utf8) {
    std::vector<std::uint8_t> bytes;
    for (const auto& text : utf8) {
        const auto one = wide_bytes_z(base::to_utf16(text));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // An empty list yields only these two bytes.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

void put_wide_z(std::uint8_t* out, std::u16string_view text, std::size_t max_units) {
    if (max_units == 0) return;
    // Truncating leaves room for the 0 unit: max_units 3 with "abcd" writes "ab" plus 0, six
    // bytes.
    const std::vector<std::uint8_t> bytes = wide_bytes_z(text.substr(0, max_units - 1));
    std::copy(bytes.begin(), bytes.end(), out);
}

}  // namespace zorvan::win
