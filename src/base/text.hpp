#pragma once
// Text helpers shared by every layer. Texts are UTF-8 inside the program; UTF-16 appears only
// at the boundary of a platform call (to_utf16 / from_utf16 and their variants below).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, each invalid sequence becoming U+FFFD (maximal-subpart rule).
std::string decode_utf8_lossy(std::string_view bytes);

// The scalar value that starts at text[pos], moving pos past it; an invalid sequence gives
// U+FFFD and moves past its maximal subpart. pos must be inside the text.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// The text without Unicode White_Space at either end (invalid sequences count as U+FFFD).
std::string_view trim_white_space(std::string_view text);

// Number of Unicode scalar values in valid UTF-8.
std::size_t count_chars(std::string_view text);

// Appends the UTF-8 form of one scalar value.
void append_utf8(std::string& out, char32_t c);

// Keeps at most n characters, cut at a character boundary.
std::string truncate_chars(std::string_view text, std::size_t n);

// The text whole when it holds at most max_bytes bytes; else its longest start that ends at a
// character boundary and leaves room for "…", followed by "…": at most max_bytes in all (at
// least 3, the mark's own bytes).
std::string cut_to_bytes(std::string_view text, std::size_t max_bytes);

// Removes NULs, trims White_Space at both ends, cuts to n characters; absent when nothing is left.
std::optional<std::string> clean_text(std::string text, std::size_t n);

// The same rule for text that came out of a lossy decode (replacement characters already in it).
std::optional<std::string> clean_text_lossy(std::string_view text, std::size_t n);

// Standard base64 (RFC 4648, padded).
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Absent for an empty block or when the encoded length would exceed cap; the blob is never cut.
std::optional<std::string> encode_raw_base64(std::span<const std::uint8_t> bytes, std::size_t cap);

// ---- Outside text in a log line --------------------------------------------------------------
// A value from outside (a server's id, code or verdict, an address from the environment, the
// helper's fault text) must not be able to start a line of its own in the log, which travels in
// problem reports, nor fill it: the text is first cut to kLogTextBytes (cut_to_bytes, "…" after
// a cut one), then a backslash is doubled, tab, line feed and carriage return become \t \n \r,
// and the other control characters (C0, DEL, C1) and the line and paragraph separators U+2028
// and U+2029 become \u{..}. Everything else stays as it is.
inline constexpr std::size_t kLogTextBytes = 1024;
std::string escaped_for_log(std::string_view text);
// The same between double quotes, with a double quote escaped too ("\"").
std::string quoted_for_log(std::string_view text);

// ---- UTF-16, the form texts take at a platform call ----------------------------------------
// Each conversion states what it does with text that is not valid: callers pick the policy.

// UTF-16 code units of the text; invalid UTF-8 becomes U+FFFD, interior NULs pass through.
std::u16string to_utf16(std::string_view text);

// The same units followed by one 0 unit, for a call that takes a terminated text.
std::u16string encode_wide(std::string_view text);

// Units before the first 0 among the first max units, decoded with U+FFFD for lone surrogates.
std::string wide_to_string(std::span<const char16_t> units, std::size_t max);

// The whole text under the same rule: stops at a 0 unit, U+FFFD for lone surrogates.
std::string from_utf16(std::u16string_view units);

// UTF-8 form of every unit (0 units included); none when a surrogate is unpaired.
std::optional<std::string> from_utf16_strict(std::u16string_view units);

// True when every surrogate is paired.
bool is_valid_utf16(std::u16string_view units);

// The units a little-endian byte image holds; a trailing odd byte is no unit and is dropped.
std::u16string utf16le_units(std::span<const std::uint8_t> bytes);

// The little-endian byte image of the units (no terminator added).
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units);

// ---- ASCII case ---------------------------------------------------------------------------
// Only A-Z fold; every other byte or unit is kept. Names Windows compares without regard to
// case (registry keys and values, device paths, variables) and protocol tokens use this.
std::string ascii_lower(std::string_view text);
std::u16string ascii_lower(std::u16string_view text);
bool ascii_iequal(std::string_view a, std::string_view b);
bool ascii_iequal(std::u16string_view a, std::u16string_view b);

}  // namespace zorvan::base
