/*
 * Tests the UTF-8 and UTF-16 text helpers, mostly through tables of inputs and expected outputs.
 * Cleaning drops NUL bytes, trims Unicode White_Space and then cuts to a count of characters.
 * Cutting by bytes backs off to a character boundary and ends with a three-byte ellipsis mark. The
 * UTF-16 helpers come in a lossy form that writes U+FFFD and stops at a 0 unit, and a strict form
 * that refuses broken surrogates. Log escaping bounds the length first, then makes control and
 * separator characters visible.
 */
#include "base/text.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace zb = zorvan::base;
using std::string_literals::operator""s;

TEST(Text, CleanTextRemovesNulsTrimsWhiteSpaceAndCuts) {
    struct Case {
        std::string in;
        std::size_t n;
        std::optional<std::string> out;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    // 255 'x', one four-byte emoji and 44 'y' make 300 characters but 303 bytes; with n = 256 the
    // result keeps 255 'x' and the whole emoji, so n counts characters, not bytes.
    std::string long_text(255, 'x');
    long_text += emoji;
    long_text += std::string(44, 'y');
    // An input that is empty, or holds only NULs and white space, yields no value rather than an
    // empty text; NULs are removed even between other characters.
    const Case cases[] = {
        {"\0\0 \t\0"s, 64, std::nullopt},
        {"\0\0\0 ABC \0"s, 64, "ABC"},
        {"", 64, std::nullopt},
        {"\u00A0\u3000 x y \u2028\u205F", 64, "x y"},
        {"\u200Bx", 64, "\u200Bx"},  // zero-width space is not White_Space
        {long_text, 256, std::string(255, 'x') + emoji},
        {"ab  cd", 3, "ab "},  // no second trim after the cut
        {"a\0b"s, 64, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(zb::clean_text(c.in, c.n), c.out) << c.in;
    // The lossy form keeps an encoded U+FFFD as an ordinary character and still trims the spaces
    // around it.
    EXPECT_EQ(zb::clean_text_lossy(" \xEF\xBF\xBD ok ", 64), std::optional<std::string>("\xEF\xBF\xBD ok"));
}

TEST(Text, TruncateCharsCountsScalarValues) {
    // 600 ASCII characters are cut to 500; a text already at the limit comes back unchanged.
    EXPECT_EQ(zb::count_chars(zb::truncate_chars(std::string(600, 'r'), 500)), 500u);
    const std::string exact(500, 'r');
    EXPECT_EQ(zb::truncate_chars(exact, 500), exact);
    // Three two-byte characters with a limit of 2 keep 4 bytes, so the limit counts scalar values.
    EXPECT_EQ(zb::truncate_chars("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(zb::truncate_chars("abc", 0), "");
}

TEST(Text, CutToBytesEndsACutTextWithTheMarkWithinTheBound) {
    const std::string e = "\xC3\xA9", kaf = "\xDA\xA9", emoji = "\xF0\x9F\x98\x80";
    // With a bound of 8 and the three-byte mark, a cut text keeps at most 5 bytes of its own,
    // fewer when byte 5 would split a multi-byte character.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abcdefgh", "abcdefgh"},                                // exactly the bound: whole
        {"abcdefghi", "abcde…"},                                 // one over: 5 bytes and the mark
        {"abcd" + e + "xyz", "abcd…"},                           // the cut falls inside é: before it
        {"ab" + emoji + emoji, "ab…"},                           // inside a four-byte character
        {"abcd" + kaf + kaf + kaf, "abcd…"},                     // Persian text
        {std::string(9, '\x80'), std::string(2, '\x80') + "…"},  // stray continuation bytes
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(zb::cut_to_bytes(in, 8), out) << in;
        EXPECT_LE(zb::cut_to_bytes(in, 8).size(), 8u) << in;
    }
    // A bound smaller than the mark still yields the mark alone.
    EXPECT_EQ(zb::cut_to_bytes("abcd", 2), "…");
}

TEST(Text, RawBase64IsAbsentWhenEmptyOrOverItsCap) {
    // Empty input gives no value rather than an empty text.
    EXPECT_EQ(zb::encode_raw_base64({}, 100), std::nullopt);
    // 196,608 bytes are 65,536 groups of three, which encode to exactly 262,144 characters, the
    // cap; one more byte adds a padded group of four and goes over it.
    const std::vector<std::uint8_t> fits(196'608, 0xAB);
    const auto encoded = zb::encode_raw_base64(fits, 262'144);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->size(), 262'144u);
    const std::vector<std::uint8_t> over(196'609, 0xAB);
    EXPECT_EQ(zb::encode_raw_base64(over, 262'144), std::nullopt);

    // Standard padded base64: each short tail gets '=' padding, and 0xFF 0xFE shows '/' in the
    // alphabet.
    const std::pair<std::string, std::string> rfc[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                                                       {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& [in, out] : rfc) {
        const std::vector<std::uint8_t> bytes(in.begin(), in.end());
        EXPECT_EQ(zb::encode_base64(bytes), out);
    }
}

TEST(Text, WideConversionsHandleSurrogatesAndLimits) {
    // encode_wide writes a character above U+FFFF as a surrogate pair and ends with a 0 unit,
    // keeping any NUL inside the text.
    EXPECT_EQ(zb::encode_wide("A\xF0\x9F\x98\x80"), (std::u16string{u'A', 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(zb::encode_wide("a\0b"s), (std::u16string{u'a', 0, u'b', 0}));
    EXPECT_EQ(zb::encode_wide(""), std::u16string(1, u'\0'));

    const std::u16string lone{0xD800, u'A'};
    // A lone high surrogate becomes U+FFFD and the unit after it still decodes.
    EXPECT_EQ(zb::wide_to_string(lone, 2),
              "\xEF\xBF\xBD"
              "A");
    const std::u16string full(1022, u'x');
    // The second argument is how many units to read: all 1022 are read, reading stops early at a 0
    // unit, and a smaller count cuts the text.
    EXPECT_EQ(zb::wide_to_string(full, 1022), std::string(1022, 'x'));
    EXPECT_EQ(zb::wide_to_string(u"abc\0def", 7), "abc");
    EXPECT_EQ(zb::wide_to_string(u"abcdef", 3), "abc");
    EXPECT_EQ(zb::wide_to_string(u"abc", 0), "");
}

TEST(Text, EachUtf16PolicyTreatsBrokenTextItsOwnWay) {
    const std::u16string pair{u'A', 0xD83D, 0xDE00};
    const std::u16string lone_high{u'x', 0xD800, u'y'};
    const std::u16string lone_low{0xDC00};
    const std::u16string high_at_end{u'x', 0xDBFF};
    const std::u16string nul_inside{u'a', 0, u'b'};
    struct Case {
        const char* label;
        std::u16string units;
        std::string lossy;                  // from_utf16: U+FFFD, stops at a 0 unit
        std::optional<std::string> strict;  // from_utf16_strict: none, keeps 0 units
    };
    const Case cases[] = {
        {"pair", pair, "A\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80"},
        {"lone high", lone_high, "x\xEF\xBF\xBDy", std::nullopt},
        {"lone low", lone_low, "\xEF\xBF\xBD", std::nullopt},
        {"high at the end", high_at_end, "x\xEF\xBF\xBD", std::nullopt},
        {"NUL inside", nul_inside, "a", "a\0b"s},
        {"empty", u"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The two forms agree on well-formed text without 0 units and differ on lone surrogates
        // and on inner 0 units.
        EXPECT_EQ(zb::from_utf16(c.units), c.lossy);
        EXPECT_EQ(zb::from_utf16_strict(c.units), c.strict);
        // Validity is exactly whether the strict form gives a value.
        EXPECT_EQ(zb::is_valid_utf16(c.units), c.strict.has_value());
    }
    // Encoding: invalid UTF-8 becomes U+FFFD; only encode_wide adds the 0 unit.
    EXPECT_EQ(zb::to_utf16("a\xFF"
                           "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
    EXPECT_EQ(zb::to_utf16(""), u"");
    EXPECT_EQ(zb::encode_wide("a"), (std::u16string{u'a', 0}));
}

TEST(Text, LittleEndianImagesOfUnits) {
    const std::u16string units{u'A', 0x0628, 0xD83D};
    // Each unit is written low byte first; the lone surrogate 0xD83D passes through as bytes
    // without any check.
    const std::vector<std::uint8_t> bytes{0x41, 0x00, 0x28, 0x06, 0x3D, 0xD8};
    EXPECT_EQ(zb::utf16le_bytes(units), bytes);
    EXPECT_EQ(zb::utf16le_units(bytes), units);
    const std::vector<std::uint8_t> odd{0x41, 0x00, 0x42};  // the odd byte is no unit
    EXPECT_EQ(zb::utf16le_units(odd), u"A");
    EXPECT_EQ(zb::utf16le_units({}), u"");
}

TEST(Text, AsciiCaseFoldsOnlyAsciiLetters) {
    // Only A to Z change: the two-byte É in UTF-8 and U+00C9 in UTF-16 stay as they are.
    EXPECT_EQ(zb::ascii_lower("HTTP/1.1 Content-Type \xC3\x89"), "http/1.1 content-type \xC3\x89");
    EXPECT_EQ(zb::ascii_lower(u"SOFTWARE\\\u00C9X[@]"), u"software\\\u00C9x[@]");
    EXPECT_TRUE(zb::ascii_iequal("LocalHost", "localhost"));
    // A trailing dot makes the lengths differ, so the texts are not equal.
    EXPECT_FALSE(zb::ascii_iequal("localhost", "localhost."));
    EXPECT_FALSE(zb::ascii_iequal("@", "`"));  // one apart from A and a, but no letters
    EXPECT_TRUE(zb::ascii_iequal(u"WINDIR", u"windir"));
    EXPECT_FALSE(zb::ascii_iequal(u"\u00C9", u"\u00E9"));  // only ASCII folds
}

TEST(Text, WhiteSpaceSetIsUnicodes) {
    // Each value is in Unicode's White_Space set, including NEL at 0x85 and the line and paragraph
    // separators.
    for (char32_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(zb::is_unicode_white_space(c)) << static_cast<unsigned>(c);
    // Neighbours that are not White_Space: controls just outside the tab-to-carriage-return range,
    // zero-width space, U+180E, the byte order mark and a letter.
    for (char32_t c : {0x08, 0x0E, 0x1F, 0x200B, 0x180E, 0xFEFF, 0x41})
        EXPECT_FALSE(zb::is_unicode_white_space(c)) << static_cast<unsigned>(c);
}

TEST(Text, ScalarsAndWhiteSpaceTrimming) {
    // "a", U+00E9, U+1F600, an invalid byte.
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xFF";
    std::vector<char32_t> scalars;
    // next_scalar moves pos past each scalar it reads, the invalid byte included, which yields
    // kReplacementChar; without that advance this loop would never end.
    for (std::size_t pos = 0; pos < text.size();) scalars.push_back(zb::next_scalar(text, pos));
    EXPECT_EQ(scalars, (std::vector<char32_t>{U'a', 0xE9, 0x1F600, zb::kReplacementChar}));

    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\n", ""},
        {"\xE2\x80\x83 proxy.example:8080\xC2\xA0", "proxy.example:8080"},  // EM SPACE, NO-BREAK SPACE
        {"a b", "a b"},
        {"\xE2\x80\x8B x", "\xE2\x80\x8B x"},  // ZERO WIDTH SPACE is no white space
    };
    // Only leading and trailing white space is removed; inner spaces and the zero-width space
    // stay.
    for (const auto& c : cases) EXPECT_EQ(zb::trim_white_space(c.in), c.out) << c.in;
}

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(zb::is_valid_utf8("plain \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"));
    // Each string breaks a different UTF-8 encoding rule.
    for (const char* bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(zb::is_valid_utf8(bad)) << bad;
    // A truncated sequence becomes one U+FFFD and the byte after it decodes normally.
    EXPECT_EQ(zb::decode_utf8_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");
}

TEST(Text, OutsideValuesCannotBreakALogLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"s-1", "s-1"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"back\\slash \"quote\"", "back\\\\slash \"quote\""},
        {"\x01\x1f\x7f", "\\u{1}\\u{1f}\\u{7f}"},
        {"nel\u0085csi\u009b", "nel\\u{85}csi\\u{9b}"},
        {"x\u2028y\u2029z", "x\\u{2028}y\\u{2029}z"},
        {"\u00e9\u2030\u06a9", "\u00e9\u2030\u06a9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(zorvan::base::escaped_for_log(in), out) << in;
    // quoted_for_log also escapes the double quote and wraps the result in quotes.
    EXPECT_EQ(zorvan::base::quoted_for_log("a\"b"), "\"a\\\"b\"");

    // A text of any length is cut to its first kLogTextBytes before it is escaped.
    const std::size_t bound = zb::kLogTextBytes;
    EXPECT_EQ(zb::escaped_for_log(std::string(bound, 'v')), std::string(bound, 'v'));
    // A million bytes are cut to kLogTextBytes - 3 bytes plus the three-byte mark, so the cut text
    // fills the bound exactly.
    EXPECT_EQ(zb::escaped_for_log(std::string(1'000'000, 'v')), std::string(bound - 3, 'v') + "…");
    std::string quotes = "\"";
    // bound + 1 quotes are cut to bound - 3 quotes and the mark; each quote then escapes to two
    // characters and the whole is wrapped in quotes, so escaping can grow the text past the bound.
    for (std::size_t i = 0; i + 3 < bound; ++i) quotes += "\\\"";
    EXPECT_EQ(zb::quoted_for_log(std::string(bound + 1, '"')), quotes + "…\"");
}
