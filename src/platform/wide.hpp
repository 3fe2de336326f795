#pragma once
// Small UTF-16 helpers for the backends: the interface passes Windows-style wide texts and
// little-endian byte images of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::win {

// The text a null-terminated wide pointer holds; none for a null pointer.
std::optional<std::u16string> wide_from(const char16_t* text);

// UTF-8 → UTF-16 (invalid UTF-8 becomes U+FFFD), without a terminator.
std::u16string to_wide(std::string_view utf8);

// UTF-16 → UTF-8 (unpaired surrogates become U+FFFD).
std::string from_wide(std::u16string_view wide);

// ASCII letters folded to lower case; Windows compares registry, device and variable names
// without regard to case.
std::u16string ascii_lower(std::u16string_view text);

// The little-endian bytes of the units followed by one 0 unit (a REG_SZ image).
std::vector<std::uint8_t> wide_bytes_z(std::u16string_view text);

// Writes the little-endian units at offset, cut to max_units - 1 units plus a 0 unit.
void put_wide_z(std::uint8_t* out, std::u16string_view text, std::size_t max_units);

}  // namespace zorvan::win
