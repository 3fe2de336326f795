// The text helpers on any bytes: every text they give is valid UTF-8 and within its limit,
// the log escape leaves nothing that could start a line, and the conversions round-trip.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "fuzz_check.hpp"

namespace zb = zorvan::base;

namespace {

// Returns true for any C0 control byte or DEL, for the UTF-8 forms of U+2028 and U+2029 (E2 80 A8
// and E2 80 A9), and for a C1 control (C2 followed by 80..9F). Any of these could end a log line.
// Near the end, substr clamps its count, so the two-byte compare never reads past the view.
bool breaks_a_line(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7F) return true;
        if (b == 0xE2 && s.substr(i + 1, 2) == "\x80\xA8") return true;
        if (b == 0xE2 && s.substr(i + 1, 2) == "\x80\xA9") return true;
        if (b == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80) return true;
    }
    return false;
}

// An absent result passes. A present one must be non-empty unless the limit is 0, valid UTF-8,
// within the limit in characters and free of NUL bytes.
void check_clean(const std::optional<std::string>& cleaned, std::size_t limit) {
    if (!cleaned) return;
    FUZZ_CHECK(limit == 0 || !cleaned->empty());  // "absent" is decided before the cut
    FUZZ_CHECK(zb::is_valid_utf8(*cleaned));
    FUZZ_CHECK(zb::count_chars(*cleaned) <= limit);
    FUZZ_CHECK(cleaned->find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte is the limit (0..255). The views that follow cover the same remaining bytes,
    // one as text and one as raw bytes.
    const std::size_t limit = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::span<const std::uint8_t> raw(data + 1, size - 1);

    const std::string lossy = zb::decode_utf8_lossy(bytes);
    FUZZ_CHECK(zb::is_valid_utf8(lossy));
    // Lossy decoding must not alter input that is already valid.
    if (zb::is_valid_utf8(bytes)) FUZZ_CHECK(lossy == bytes);
    const std::string cut = zb::truncate_chars(lossy, limit);
    // The cut must be a prefix of whole characters.
    FUZZ_CHECK(zb::is_valid_utf8(cut) && zb::count_chars(cut) <= limit && lossy.starts_with(cut));

    check_clean(zb::clean_text(std::string(bytes), limit), limit);
    check_clean(zb::clean_text_lossy(lossy, limit), limit);

    const std::string escaped = zb::escaped_for_log(bytes);
    FUZZ_CHECK(!breaks_a_line(escaped));
    if (zb::is_valid_utf8(bytes)) FUZZ_CHECK(zb::is_valid_utf8(escaped));
    FUZZ_CHECK(!breaks_a_line(zb::quoted_for_log(lossy)));

    // The length is padded base64, so 4 bytes give (4+2)/3*4 = 8 characters.
    FUZZ_CHECK(zb::encode_base64(raw).size() == (raw.size() + 2) / 3 * 4);
    // The cap is limit*16 bytes, so a limit of 0 caps at 0. A result must fit the cap and never
    // comes from empty input.
    const auto blob = zb::encode_raw_base64(raw, limit * 16);
    if (blob) FUZZ_CHECK(!raw.empty() && blob->size() <= limit * 16);

    const std::u16string units = zb::utf16le_units(raw);
    FUZZ_CHECK(zb::is_valid_utf8(zb::from_utf16(units)));
    const auto strict = zb::from_utf16_strict(units);
    // Strict conversion succeeds exactly when the units are valid UTF-16, and then it converts
    // back to the same units.
    FUZZ_CHECK(strict.has_value() == zb::is_valid_utf16(units));
    if (strict) FUZZ_CHECK(zb::to_utf16(*strict) == units);
    FUZZ_CHECK(zb::utf16le_units(zb::utf16le_bytes(units)) == units);
    // Lossy output is valid UTF-8, so its UTF-16 form must convert back strictly and unchanged.
    FUZZ_CHECK(zb::from_utf16_strict(zb::to_utf16(lossy)) == lossy);
    return 0;
}
