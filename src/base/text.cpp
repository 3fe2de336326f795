/*
 * UTF-8 and UTF-16 text helpers: validating and repairing UTF-8, trimming, counting and cutting by
 * character or byte, cleaning input text, base64, UTF-16 conversion, ASCII case folding and
 * escaping for logs. decode_one is the one decoder behind is_valid_utf8, decode_utf8_lossy and
 * next_scalar, so all three agree on which bytes are invalid and how many bytes one replacement
 * character covers. count_chars and truncate_chars only look at lead bytes, so they count
 * characters exactly only on valid UTF-8. clean_text and to_utf16 repair their input before they
 * use it.
 */
#include "base/text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace zorvan::base {

// Tests code points only, so a replacement character returned for bad bytes never counts as white
// space.
bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Decodes one UTF-8 sequence at bytes[i]. On success returns its length and sets cp; on an
// invalid sequence returns 0 and sets bad_len to the maximal subpart to replace.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad_len) {
    // bad_len starts at 1, so a stray continuation byte or an invalid lead byte (C0, C1, F5 to FF)
    // is replaced on its own.
    const auto b0 = static_cast<unsigned char>(s[i]);
    bad_len = 1;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t value = 0;
    // Only the second byte gets narrower bounds: E0 needs A0 or more (no overlong forms), ED at
    // most 9F (no surrogates), F0 at least 90, and F4 at most 8F (nothing above U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // A sequence cut off by the end of the text fails with bad_len covering the bytes accepted
        // so far: a final E2 82 becomes one replacement character.
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80;
        const unsigned char h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        value = (value << 6) | (b & 0x3F);
        // bad_len grows with each accepted byte, so E2 82 41 replaces E2 82 as one unit and then
        // decodes 41 afresh.
        bad_len = k + 1;
    }
    cp = value;
    return len;
}

}  // namespace

// Empty input is valid.
bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp;
        std::size_t bad;
        const std::size_t n = decode_one(bytes, i, cp, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The output length follows the value's size: U+20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Valid sequences are copied byte for byte, and each maximal invalid subpart becomes one
// kReplacementChar, so valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp;
        std::size_t bad;
        const std::size_t n = decode_one(bytes, i, cp, bad);
        if (n == 0) {
            append_utf8(out, kReplacementChar);
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Precondition: pos < text.size(). pos always moves forward by at least one byte, so loops built
// on this function always end.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
    char32_t cp;
    std::size_t bad;
    const std::size_t n = decode_one(text, pos, cp, bad);
    if (n == 0) {
        pos += bad;
        return kReplacementChar;
    }
    pos += n;
    return cp;
}

// The front is walked scalar by scalar. The back steps over continuation bytes to the lead byte of
// the last scalar, and it never crosses begin, which already sits on a character that is not white
// space.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_unicode_white_space(next_scalar(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Back to the start of the last scalar value.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        if (!is_unicode_white_space(next_scalar(text, next))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Counts the bytes that are not continuation bytes: C3 A9 21 counts 2.
std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (const char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Cuts just before the lead byte of character n+1. n of 0 gives an empty string, and text with n
// or fewer characters comes back whole.
std::string truncate_chars(std::string_view text, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == n) return std::string(text.substr(0, i));
            ++chars;
        }
    }
    return std::string(text);
}

// Text that already fits is returned unchanged. Otherwise the mark's bytes are reserved out of
// max_bytes. If max_bytes is no larger than the mark, end is 0 and the result is the mark alone.
std::string cut_to_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    static constexpr std::string_view kMark = "…";
    std::size_t end = max_bytes > kMark.size() ? max_bytes - kMark.size() : 0;
    // Back to the start of the character the cut falls in; a run of stray continuation bytes
    // (no valid character is longer than four bytes) is cut where it is.
    for (std::size_t back = 0; end > 0 && back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    // Example: with max_bytes 10 and a 3-byte mark, end is 7. If byte 7 is a continuation byte,
    // end steps back to that character's lead byte.
    std::string out(text.substr(0, end));
    out.append(kMark);
    return out;
}

namespace {

// NULs are removed before trimming, so a NUL between spaces does not stop the trim. The result is
// nullopt when only white space or NULs are left, and it is cut to n characters after the trim.
std::optional<std::string> clean_valid(std::string text, std::size_t n) {
    std::erase(text, '\0');
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return truncate_chars(trimmed, n);
}

}  // namespace

// Valid text skips the lossy copy.
std::optional<std::string> clean_text(std::string text, std::size_t n) {
    if (!is_valid_utf8(text)) text = decode_utf8_lossy(text);
    return clean_valid(std::move(text), n);
}

std::optional<std::string> clean_text_lossy(std::string_view text, std::size_t n) {
    return clean_text(std::string(text), n);
}

// Standard padded base64: the two bytes 68 69 give "aGk=".
std::string encode_base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves exactly the encoded length, padding included.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// The length is computed in 64 bits before anything is encoded: 4 bytes need (4+2)/3*4 = 8
// characters. The result is nullopt for empty input or for a length above cap.
std::optional<std::string> encode_raw_base64(std::span<const std::uint8_t> bytes, std::size_t cap) {
    if (bytes.empty()) return std::nullopt;
    const std::uint64_t encoded = (std::uint64_t{bytes.size()} + 2) / 3 * 4;
    if (encoded > cap) return std::nullopt;
    return encode_base64(bytes);
}

// Invalid UTF-8 is repaired first. Scalars from U+10000 become surrogate pairs: U+1F600 gives v =
// F600, so D83D then DE00. The extra reserved unit leaves room for the terminator that encode_wide
// adds.
std::u16string to_utf16(std::string_view text) {
    const std::string valid = is_valid_utf8(text) ? std::string(text) : decode_utf8_lossy(text);
    std::u16string out;
    out.reserve(valid.size() + 1);
    std::size_t i = 0;
    while (i < valid.size()) {
        const char32_t cp = next_scalar(valid, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The result ends with one NUL unit, after the converted text.
std::u16string encode_wide(std::string_view text) {
    std::u16string out = to_utf16(text);
    out.push_back(u'\0');
    return out;
}

namespace {

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Appends the UTF-8 form of the units; an unpaired surrogate becomes U+FFFD, or ends the
// decoding with false when strict.
bool append_utf16(std::string& out, std::u16string_view units, bool strict) {
    // A high surrogate followed by a low one decodes as a pair: D83D DE00 gives U+1F600. Every
    // other surrogate unit is unpaired.
    out.reserve(out.size() + units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            append_utf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            if (strict) return false;
            append_utf8(out, kReplacementChar);
        } else {
            append_utf8(out, u);
        }
    }
    return true;
}

}  // namespace

// Reads at most max units and stops at the first NUL unit, so nothing after an embedded NUL is
// kept. Unpaired surrogates become kReplacementChar.
std::string wide_to_string(std::span<const char16_t> units, std::size_t max) {
    std::size_t n = std::min(max, units.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (units[i] == 0) {
            n = i;
            break;
        }
    }
    std::string out;
    append_utf16(out, std::u16string_view(units.data(), n), false);
    return out;
}

// Goes through wide_to_string, so it also stops at the first NUL unit.
std::string from_utf16(std::u16string_view units) { return wide_to_string(units, units.size()); }

// Unlike from_utf16, this converts NUL units too. It gives nullopt on the first unpaired
// surrogate.
std::optional<std::string> from_utf16_strict(std::u16string_view units) {
    std::string out;
    if (!append_utf16(out, units, true)) return std::nullopt;
    return out;
}

// Uses the same pairing rule as append_utf16.
bool is_valid_utf16(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            ++i;
        } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
            return false;
        }
    }
    return true;
}

// Each unit is read low byte first. A trailing odd byte is ignored.
std::u16string utf16le_units(std::span<const std::uint8_t> bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return out;
}

// Writes the low byte of each unit first, the form utf16le_units reads back.
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units) {
    std::vector<std::uint8_t> out;
    out.reserve(units.size() * 2);
    for (const char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

namespace {

// Folds only A to Z; every other unit, non-ASCII included, stays as it is.
template <class Char>
Char fold(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
std::basic_string<Char> lower_all(std::basic_string_view<Char> text) {
    std::basic_string<Char> out(text);
    for (auto& c : out) c = fold(c);
    return out;
}

// Different lengths never match, because no unit folds to more than one unit.
template <class Char>
bool equal_folded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string ascii_lower(std::string_view text) { return lower_all(text); }
std::u16string ascii_lower(std::u16string_view text) { return lower_all(text); }
bool ascii_iequal(std::string_view a, std::string_view b) { return equal_folded(a, b); }
bool ascii_iequal(std::u16string_view a, std::u16string_view b) { return equal_folded(a, b); }

namespace {

// The text is cut to kLogTextBytes before escaping, so the cut mark is part of the output, and
// escapes can make the output longer than that limit. Double quotes are escaped only when quote is
// set.
std::string escape_for_log(std::string_view whole, bool quote) {
    const std::string cut = cut_to_bytes(whole, kLogTextBytes);
    const std::string_view text = cut;
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += quote ? "\\\"" : "\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        std::optional<unsigned> escaped;
        std::size_t width = 1;
        if (b < 0x20 || b == 0x7F) {
            escaped = b;
        } else if (b == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            escaped = static_cast<unsigned char>(text[i + 1]);  // U+0080 to U+009F
            width = 2;
        } else if (b == 0xE2 && (text.substr(i + 1, 2) == "\x80\xA8" || text.substr(i + 1, 2) == "\x80\xA9")) {
            // E2 80 A8 gives 0x2000 + A8 - 80 = U+2028.
            escaped = 0x2000 + static_cast<unsigned char>(text[i + 2]) - 0x80;  // U+2028, U+2029
            width = 3;
        }
        if (escaped) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%x}", *escaped);
            out += hex;
            // Skips the remaining bytes of the escaped sequence; the loop's own increment covers
            // the first byte.
            i += width - 1;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string escaped_for_log(std::string_view text) { return escape_for_log(text, false); }

// The quotes are added after escaping, so they are never themselves escaped.
std::string quoted_for_log(std::string_view text) { return "\"" + escape_for_log(text, true) + "\""; }

}  // namespace zorvan::base
