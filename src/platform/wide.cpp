#include "platform/wide.hpp"

#include "base/text.hpp"

namespace zorvan::win {

std::optional<std::u16string> wide_from(const char16_t* text) {
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
}

std::u16string to_wide(std::string_view utf8) {
    std::u16string out = base::encode_wide(base::decode_utf8_lossy(utf8));
    out.pop_back();  // encode_wide ends with one 0 unit
    return out;
}

std::string from_wide(std::u16string_view wide) {
    // wide_to_string stops at a 0 unit; the texts here carry none.
    return base::wide_to_string(std::span<const char16_t>(wide.data(), wide.size()), wide.size());
}

std::u16string ascii_lower(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

std::vector<std::uint8_t> wide_bytes_z(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

void put_wide_z(std::uint8_t* out, std::u16string_view text, std::size_t max_units) {
    if (max_units == 0) return;
    std::size_t n = std::min(text.size(), max_units - 1);
    for (std::size_t i = 0; i < n; ++i) {
        out[i * 2] = static_cast<std::uint8_t>(text[i] & 0xFF);
        out[i * 2 + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    out[n * 2] = 0;
    out[n * 2 + 1] = 0;
}

}  // namespace zorvan::win
