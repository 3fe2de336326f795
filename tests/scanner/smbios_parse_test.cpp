// The firmware table parser over byte builders: header checks with their texts, the structure
// walk and where it stops, and string lookup.
#include <gtest/gtest.h>

#include "builders/smbios_builder.hpp"
#include "scanner/parse/smbios.hpp"

namespace zorvan::scanner {
namespace {

using testing::SmbiosStructureBuilder;
using testing::SmbiosTableBuilder;

// Copies the bytes of a view into a std::string so they can be compared as text.
std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Lists structure types in table order, so one comparison checks both where the walk stopped and
// the order it found.
std::vector<std::uint8_t> types_of(const SmbiosTable& t) {
    std::vector<std::uint8_t> out;
    for (const auto& s : t.structures) out.push_back(s.type);
    return out;
}

TEST(ParseRsmb, HeaderThatDoesNotFitIsRefusedWithItsText) {
    struct Case {
        std::size_t count;
        std::uint32_t length;
        std::string error;  // empty: parses
    };
    // The header takes 8 bytes, and the stated length is checked against what remains after it. A
    // 1000-byte buffer leaves 992 bytes, so a length of 992 fits and 993 is refused. For 16 bytes
    // and 0xFFFFFFF9, adding the header in 32 bits would give 1, which would fit the 8 bytes left.
    const Case cases[] = {
        {0, 0, "RSMB buffer too short (0 bytes)"},
        {5, 0, "RSMB buffer too short (5 bytes)"},
        {7, 0, "RSMB buffer too short (7 bytes)"},
        {8, 0, ""},
        {1000, 1200, "RSMB header length 1200 exceeds buffer (992 bytes)"},
        {1000, 992, ""},
        {1000, 993, "RSMB header length 993 exceeds buffer (992 bytes)"},
        // A length near the top of 32 bits must not wrap around when the header is added.
        {8, 0xFFFFFFFF, "RSMB header length 4294967295 exceeds buffer (0 bytes)"},
        {16, 0xFFFFFFF9, "RSMB header length 4294967289 exceeds buffer (8 bytes)"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.count, 0);
        // A buffer shorter than the header stays all zeros, since it has no header to fill.
        if (c.count >= 8) {
            bytes[1] = 3;
            // Writes the stated table length little-endian into bytes 4 to 7.
            for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(c.length >> (8 * i));
        }
        const auto parsed = parse_rsmb(bytes);
        if (c.error.empty()) {
            // The parser's error text is streamed so a wrong refusal shows its reason.
            EXPECT_TRUE(parsed.ok()) << c.count << "/" << c.length << ": " << parsed.error();
        } else {
            ASSERT_FALSE(parsed.ok()) << c.count << "/" << c.length;
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

TEST(ParseRsmb, WalksStructuresWithTheirStringsUpToTheEndOfTable) {
    SmbiosTableBuilder t;
    // Type 1 with formatted length 27, handle 0x0100, and string numbers at offsets 4 and 5.
    t.add(SmbiosStructureBuilder(1, 27, 0x0100).text(4, "Maker").text(5, "Model"))
        .add(SmbiosStructureBuilder(2, 15, 0x0200))
        .end_of_table(0xFEFF)
        // Never read: the walk ends at type 127 even when bytes follow.
        .add(SmbiosStructureBuilder(1, 27).text(4, "Behind the end"));
    // rsmb(3, 4) wraps the table in the 8-byte header with version 3.4, which comes back as major
    // and minor.
    const auto block = t.rsmb(3, 4);
    const auto parsed = parse_rsmb(block);
    ASSERT_TRUE(parsed.ok());
    const SmbiosTable& table = *parsed;
    EXPECT_EQ(table.major, 3);
    EXPECT_EQ(table.minor, 4);
    // The end-of-table structure, type 127, is itself kept as the last entry.
    ASSERT_EQ(types_of(table), (std::vector<std::uint8_t>{1, 2, 127}));
    EXPECT_EQ(table.structures[0].handle, 0x0100);
    // The formatted area counts from the structure's first byte, header included, so its size
    // equals the stated length of 27.
    EXPECT_EQ(table.structures[0].formatted.size(), 27u);
    ASSERT_EQ(table.structures[0].strings.size(), 2u);
    EXPECT_EQ(text_of(table.structures[0].strings[1]), "Model");
    // A structure with no texts ends in two zero bytes, which give no string entries.
    EXPECT_TRUE(table.structures[1].strings.empty());  // only the two 0 bytes
    EXPECT_EQ(table.structures[2].handle, 0xFEFF);
    // first_of returns a pointer to the first structure of the given type, or nullptr when no
    // structure has it.
    EXPECT_EQ(table.first_of(2), &table.structures[1]);
    EXPECT_EQ(table.first_of(17), nullptr);
    // The formatted areas are views into the caller's bytes.
    EXPECT_EQ(table.structures[0].formatted.data(), block.data() + 8);
}

TEST(ParseRsmb, ACutOrMalformedStructureHeaderEndsTheWalkWithWhatWasRead) {
    const auto good = SmbiosStructureBuilder(1, 27).text(4, "Maker").build();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> tail;  // after one good structure
    };
    // The bytes are type 2, length 40 and handle 0, followed by only 6 more bytes.
    const std::vector<std::uint8_t> overlong{2, 40, 0, 0, 1, 2, 3, 4, 0, 0};  // says 40, 10 bytes left
    // A length of 3 is shorter than the 4-byte structure header itself.
    const std::vector<std::uint8_t> short_length{2, 3, 0, 0, 0, 0};
    const std::vector<std::uint8_t> header_cut{2, 15, 0};  // fewer than 4 bytes left
    const Case cases[] = {
        {"formatted length past the table", overlong},
        {"formatted length below 4", short_length},
        {"header cut", header_cut},
        {"no end-of-table structure", {}},
    };
    for (const auto& c : cases) {
        SmbiosTableBuilder t;
        t.raw(good).raw(c.tail);
        const auto block = t.rsmb(3, 0);
        const auto parsed = parse_rsmb(block);
        // A broken or cut structure is not an error: the parse succeeds and keeps every structure
        // read before it.
        ASSERT_TRUE(parsed.ok()) << c.what;
        ASSERT_EQ(types_of(*parsed), std::vector<std::uint8_t>{1}) << c.what;
        EXPECT_EQ(text_of(parsed->structures[0].strings.at(0)), "Maker") << c.what;
    }
}

TEST(ParseRsmb, AStringSetCutByTheTableEndRunsToTheEndAndKeepsItsStructure) {
    const auto good = SmbiosStructureBuilder(1, 27).text(4, "Maker").build();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> tail;  // the last structure, after one good structure
        std::vector<std::string> strings;
    };
    // Each tail is a type 2 structure of formatted length 5 whose byte at offset 4 is 1, so
    // string_at(4) names its first text. The cases cut the string set at different points.
    const Case cases[] = {
        {"texts whose set lacks its last 0 byte", {2, 5, 0, 0, 1, 'A', 'B', 0, 'C', 'D', 0}, {"AB", "CD"}},
        {"a text cut before its own 0 byte", {2, 5, 0, 0, 1, 'A', 'B', 0, 'C', 'D'}, {"AB", "CD"}},
        {"one 0 byte after the formatted area", {2, 5, 0, 0, 1, 0}, {}},
        {"one text byte after the formatted area", {2, 5, 0, 0, 1, 'Z'}, {"Z"}},
        {"formatted area reaching the end", {2, 5, 0, 0, 1}, {}},
    };
    for (const auto& c : cases) {
        SmbiosTableBuilder t;
        t.raw(good).raw(c.tail);
        // A byte after the stated length must not be taken into the last structure's texts.
        t.raw(std::vector<std::uint8_t>{'X', 0, 0});
        // The stated length covers only the good structure and the tail, which leaves the 'X'
        // padding beyond the table's end.
        const auto block = t.rsmb_with_length(3, 0, static_cast<std::uint32_t>(good.size() + c.tail.size()));
        const auto parsed = parse_rsmb(block);
        ASSERT_TRUE(parsed.ok()) << c.what;
        ASSERT_EQ(types_of(*parsed), (std::vector<std::uint8_t>{1, 2})) << c.what;
        const SmbiosStructure& last = parsed->structures[1];
        EXPECT_EQ(last.formatted.size(), 5u) << c.what;
        std::vector<std::string> strings;
        for (const auto& text : last.strings) strings.push_back(text_of(text));
        EXPECT_EQ(strings, c.strings) << c.what;
        // With no texts, string number 1 at offset 4 finds nothing; otherwise it gives the first
        // text.
        EXPECT_EQ(last.string_at(4), c.strings.empty() ? std::nullopt : std::optional<std::string_view>(c.strings[0]))
            << c.what;
    }
}

TEST(ParseRsmb, BytesBeyondTheStatedLengthAreNotPartOfTheTable) {
    SmbiosTableBuilder t;
    t.add(SmbiosStructureBuilder(1, 27).text(4, "Maker"));
    const std::size_t first = t.table().size();
    t.add(SmbiosStructureBuilder(2, 15).text(7, "SERIAL"));
    // The stated length covers only the first structure. The second structure's bytes are present
    // but ignored, and with no end-of-table structure the walk stops at the stated end.
    const auto block = t.rsmb_with_length(2, 8, static_cast<std::uint32_t>(first));
    const auto parsed = parse_rsmb(block);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(types_of(*parsed), std::vector<std::uint8_t>{1});
}

TEST(ParseRsmb, StringLookupByNumber) {
    SmbiosTableBuilder t;
    // Type 11 with formatted length 8, so offsets 4 to 7 hold string numbers.
    t.add(SmbiosStructureBuilder(11, 8)
              .text(4, "first")
              .text(5, "second")
              .byte(6, 3)                                           // one past the last string
              .byte(7, 0))                                          // no string
        .add(SmbiosStructureBuilder(11, 6).byte(4, 1).byte(5, 1));  // numbers, but no strings at all
    const auto block = t.rsmb(3, 0);
    const auto parsed = parse_rsmb(block);
    ASSERT_TRUE(parsed.ok());
    const SmbiosStructure& s = parsed->structures.at(0);
    EXPECT_EQ(s.string_at(4), "first");
    EXPECT_EQ(s.string_at(5), "second");
    EXPECT_EQ(s.string_at(6), std::nullopt);
    EXPECT_EQ(s.string_at(7), std::nullopt);
    EXPECT_EQ(s.string_at(8), std::nullopt);  // the formatted area ends before the byte
    // A number far past the formatted area gives nullopt rather than reading outside it.
    EXPECT_EQ(s.string_at(1000), std::nullopt);
    // This structure has string number 1 at offset 4 but no texts, so both lookups give nothing.
    const SmbiosStructure& empty = parsed->structures.at(1);
    EXPECT_TRUE(empty.strings.empty());
    EXPECT_EQ(empty.string_at(4), std::nullopt);
    EXPECT_EQ(smbios_text(empty, 4), std::nullopt);
}

TEST(ParseRsmb, StringTextsAreDecodedCleanedAndCut) {
    SmbiosTableBuilder t;
    t.add(SmbiosStructureBuilder(11, 9)
              .text(4, "  padded\t")
              .text(5, "   ")
              .text(6, std::string("bad \xFF byte"))
              .text(7, std::string(300, 'x'))
              .text(8, "  serial with blanks  "));
    const auto block = t.rsmb(3, 0);
    const auto parsed = parse_rsmb(block);
    ASSERT_TRUE(parsed.ok());
    const SmbiosStructure& s = parsed->structures.at(0);
    // Leading and trailing blanks and the tab are removed.
    EXPECT_EQ(smbios_text(s, 4), "padded");
    // Text that is only blanks becomes nullopt, not an empty string.
    EXPECT_EQ(smbios_text(s, 5), std::nullopt);
    // The invalid byte 0xFF becomes the 3-byte replacement character, and the rest of the text is
    // kept.
    EXPECT_EQ(smbios_text(s, 6), "bad \xEF\xBF\xBD byte");
    // A 300-character text is cut to the default cap of 256. A third argument sets another cap.
    EXPECT_EQ(smbios_text(s, 7)->size(), 256u);
    EXPECT_EQ(smbios_text(s, 7, 128)->size(), 128u);
    // The text is trimmed to "serial with blanks" and then cut to 6 characters, which gives
    // "serial".
    EXPECT_EQ(smbios_text(s, 8, 6), "serial");
}

TEST(ParseRsmb, FieldsAreReadOnlyInsideTheFormattedArea) {
    SmbiosTableBuilder t;
    // Type 17 with formatted length 10: a word at offsets 6 and 7, a zero byte at 8, and 0xAB at
    // 9.
    t.add(SmbiosStructureBuilder(17, 10).word(6, 0x1234).byte(9, 0xAB));
    const auto block = t.rsmb(3, 0);
    const auto parsed = parse_rsmb(block);
    ASSERT_TRUE(parsed.ok());
    const SmbiosStructure& s = parsed->structures.at(0);
    EXPECT_EQ(s.word_at(6), 0x1234);
    EXPECT_EQ(s.byte_at(9), 0xAB);
    // Offset 10 equals the formatted length, so it lies outside the area.
    EXPECT_EQ(s.byte_at(10), std::nullopt);
    // A word at 9 would need offsets 9 and 10, and 10 is outside.
    EXPECT_EQ(s.word_at(9), std::nullopt);
    EXPECT_EQ(s.dword_at(7), std::nullopt);
    // The dword at 6 reads bytes 0x34, 0x12, 0x00, 0xAB little-endian, giving 0xAB001234.
    EXPECT_EQ(s.dword_at(6), 0xAB001234u);
    // With SIZE_MAX, offset plus 4 wraps to a small number; the check must still refuse it.
    EXPECT_EQ(s.dword_at(SIZE_MAX), std::nullopt);
}

TEST(ParseRsmb, VersionComparison) {
    SmbiosTable t;
    t.major = 2;
    t.minor = 6;
    // Major is compared first and minor only on a tie, so 3.0 counts as at least 2.6 even though 0
    // < 6.
    EXPECT_TRUE(t.version_at_least(2, 6));
    EXPECT_FALSE(t.version_at_least(2, 7));
    EXPECT_FALSE(t.version_at_least(3, 0));
    t.major = 3;
    t.minor = 0;
    EXPECT_TRUE(t.version_at_least(2, 6));
    EXPECT_FALSE(t.version_at_least(3, 3));
}

}  // namespace
}  // namespace zorvan::scanner
