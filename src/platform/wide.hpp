#pragma once
// Boundary helpers for the backends: the wide pointers the interface passes and the
// little-endian byte images of texts some Windows calls answer. Conversions themselves live in
// base/text.hpp (to_utf16, from_utf16, ascii_lower).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::win {

// The text a null-terminated wide pointer holds; none for a null pointer.
std::optional<std::u16string> wide_from(const char16_t* text);

// The little-endian bytes of the units followed by one 0 unit (a REG_SZ image).
std::vector<std::uint8_t> wide_bytes_z(std::u16string_view text);

// A REG_MULTI_SZ image: each text's units and 0 unit, then a final 0 unit.
std::vector<std::uint8_t> multi_sz_bytes(const std::vector<std::string>& utf8);

// Writes the little-endian units at out, cut to max_units - 1 units plus a 0 unit.
void put_wide_z(std::uint8_t* out, std::u16string_view text, std::size_t max_units);

}  // namespace zorvan::win
