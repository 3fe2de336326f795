#pragma once
// Text helpers shared by every layer. Texts are UTF-8 inside the program; UTF-16 appears only
// at the boundary of a platform call (encode_wide / wide_to_string).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorvan::base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, each invalid sequence becoming U+FFFD (maximal-subpart rule).
std::string decode_utf8_lossy(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8.
std::size_t count_chars(std::string_view text);

// Appends the UTF-8 form of one scalar value.
void append_utf8(std::string& out, char32_t c);

// Keeps at most n characters, cut at a character boundary.
std::string truncate_chars(std::string_view text, std::size_t n);

// Removes NULs, trims White_Space at both ends, cuts to n characters; absent when nothing is left.
std::optional<std::string> clean_text(std::string text, std::size_t n);

// The same rule for text that came out of a lossy decode (replacement characters already in it).
std::optional<std::string> clean_text_lossy(std::string_view text, std::size_t n);

// Standard base64 (RFC 4648, padded).
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Absent for an empty block or when the encoded length would exceed cap; the blob is never cut.
std::optional<std::string> encode_raw_base64(std::span<const std::uint8_t> bytes, std::size_t cap);

// UTF-16 code units of the text followed by one 0 unit; interior NULs pass through.
std::u16string encode_wide(std::string_view text);

// Units before the first 0 among the first max units, decoded with U+FFFD for lone surrogates.
std::string wide_to_string(std::span<const char16_t> units, std::size_t max);

}  // namespace zorvan::base
