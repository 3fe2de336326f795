// Reading EDID values: built ones for every rule, and real laptop panels against what an
// independent decoder read from each (tests/fixtures/edid).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>

#include "builders/edid_builder.hpp"
#include "scanner/parse/edid.hpp"

namespace zorvan::scanner {
namespace {

using testing::EdidBuilder;
using Timing = EdidBuilder::Timing;

// Parses the value and fails the test on an error, returning an empty EdidInfo so the caller's
// later checks still run.
EdidInfo parsed(const std::vector<std::uint8_t>& bytes) {
    auto info = parse_edid(bytes);
    EXPECT_TRUE(info.ok()) << info.error();
    return info.ok() ? *info : EdidInfo{};
}

// Reduces the timings to width and height pairs, for comparisons that ignore refresh.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes(const EdidInfo& info) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& t : info.timings) out.emplace_back(t.width, t.height);
    return out;
}

TEST(ParseEdid, RefusesShortValuesAndWrongHeaders) {
    auto good = EdidBuilder().bytes();
    auto wrong_header = good;
    // Changing byte 7 of an otherwise valid block breaks its fixed eight-byte header.
    wrong_header[7] = 0x01;
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {{}, "not an EDID block (0 bytes)"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 127), "not an EDID block (127 bytes)"},
        {wrong_header, "not an EDID block (128 bytes)"},
        {std::vector<std::uint8_t>(300, 0), "not an EDID block (300 bytes)"},
    };
    // The error text gives the length, so a 300-byte value that is long enough but lacks the
    // header fails with the same wording as a short one.
    for (const auto& c : cases) {
        auto info = parse_edid(c.bytes);
        ASSERT_FALSE(info.ok()) << c.reason;
        EXPECT_EQ(info.error(), c.reason);
    }
    EXPECT_TRUE(parse_edid(good).ok());
}

TEST(ParseEdid, ManufacturerLettersOnlyWhenEveryCodeIsALetter) {
    // The two bytes form a big-endian 16-bit word. Bits 14..10, 9..5 and 4..0 are three codes, and
    // each must be 1..26, mapped to A..Z. 0x0421 splits into 1, 1, 1 and gives AAA, while 0x6B5A
    // splits into 26, 26, 26.
    struct Case {
        std::uint8_t high, low;
        std::optional<std::string> letters;
    } cases[] = {
        {0x04, 0x21, "AAA"},        {0x6B, 0x5A, "ZZZ"},         // 26, 26, 26
        {0x09, 0xE5, "BOE"},        {0x00, 0x21, std::nullopt},  // first code 0
        {0x6F, 0x5A, std::nullopt},                              // first code 27
        {0x04, 0x01, std::nullopt},                              // second code 0
        {0x07, 0x61, std::nullopt},                              // second code 27
        {0x04, 0x20, std::nullopt},                              // third code 0
        {0x04, 0x3F, std::nullopt},                              // third code 31
        {0x84, 0x21, "AAA"},                                     // bit 15 is not part of any code
    };
    for (const auto& c : cases) {
        const auto info = parsed(EdidBuilder().manufacturer_bytes(c.high, c.low).bytes());
        EXPECT_EQ(info.manufacturer, c.letters) << int(c.high) << " " << int(c.low);
    }
}

TEST(ParseEdid, ProductCodeAndSerialNumberAreLittleEndian) {
    // The product code is stored as two bytes, low byte first, and must read back as the same
    // number.
    const auto info = parsed(EdidBuilder().product(0x0A1C).serial(16843009).bytes());
    EXPECT_EQ(info.product_code, 0x0A1C);
    EXPECT_EQ(info.serial_number, 16843009u);
}

TEST(ParseEdid, DescriptorsAreTimingsOrTextsByTheirTag) {
    const Timing fast = EdidBuilder::at_rate(1920, 1080, 60);
    Timing zero_width = fast;
    zero_width.width = 0;
    // A descriptor with a clock but an empty timing falls through to its tag.
    std::array<std::uint8_t, 18> clocked_text{};
    // A nonzero clock in bytes 0..1 with zero timing bytes, tag 0xFE at byte 3 and text from byte
    // 5.
    clocked_text[0] = 0x01;
    clocked_text[3] = 0xFE;
    const char name[] = "CLOCKED";
    std::copy(name, name + 7, clocked_text.begin() + 5);
    // Descriptor 1 has zero width and adds nothing. Descriptors 2 and 3 are both 0xFE texts and
    // land in display_texts in descriptor order.
    const auto info = parsed(EdidBuilder()
                                 .timing(0, fast)
                                 .timing(1, zero_width)
                                 .descriptor(2, clocked_text)
                                 .text(3, 0xFE, "LP160WQ2")
                                 .bytes());
    ASSERT_EQ(info.timings.size(), 1u);
    EXPECT_EQ(info.timings[0].width, 1920u);
    EXPECT_EQ(info.timings[0].height, 1080u);
    EXPECT_NEAR(info.timings[0].refresh_hz, fast.refresh(), 1e-9);
    EXPECT_EQ(info.display_texts, (std::vector<std::string>{"CLOCKED", "LP160WQ2"}));
    // Only 0xFC fills monitor_name and only 0xFF fills serial_text, so 0xFE texts leave both
    // empty.
    EXPECT_FALSE(info.monitor_name);
    EXPECT_FALSE(info.serial_text);
}

TEST(ParseEdid, LastNameAndSerialDescriptorWinEvenWhenEmpty) {
    const auto info = parsed(EdidBuilder()
                                 .text(0, 0xFC, "First name")
                                 .text(1, 0xFF, "SER-1")
                                 .text(2, 0xFC, "Second name")
                                 .text(3, 0xFF, "   ")
                                 .bytes());
    // A later descriptor with the same tag replaces the earlier value, even when its own text
    // trims to nothing.
    EXPECT_EQ(info.monitor_name, "Second name");
    EXPECT_FALSE(info.serial_text);  // replaced by the later descriptor, which has no text
}

TEST(EdidDescriptorText, StopsAtLineFeedReplacesControlBytesAndTrims) {
    // Builds a 0xFE descriptor whose 13 text bytes from byte 5 are padded with spaces, then
    // overlays the given bytes.
    const auto descriptor = [](std::vector<std::uint8_t> text) {
        std::array<std::uint8_t, 18> d{};
        d[3] = 0xFE;
        std::fill(d.begin() + 5, d.end(), 0x20);
        std::copy(text.begin(), text.end(), d.begin() + 5);
        return d;
    };
    // The text stops at 0x0A. Bytes below 0x20 or from 0x7F up become spaces, the result is
    // trimmed, and an empty result gives no text. So 'TY3', 0x01, 'LQ', 0x7F, 'Z', 0xC3 gives 'TY3
    // LQ Z', with the last space trimmed away.
    struct Case {
        std::vector<std::uint8_t> text;
        std::optional<std::string> expected;
    } cases[] = {
        {{'A', 'B', 'C', 'D', 'E', 0x0A, 'X', 'Y'}, "ABCDE"},
        {{' ', ' ', 'L', 'G', ' ', ' '}, "LG"},
        {{'T', 'Y', '3', 0x01, 'L', 'Q', 0x7F, 'Z', 0xC3}, "TY3 LQ Z"},
        {{' ', ' ', ' '}, std::nullopt},
        {{0x0A, 'A'}, std::nullopt},
        {{0x00, 0x00}, std::nullopt},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'A', 'B', 'C'}, "1234567890ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(edid_descriptor_text(descriptor(c.text)), c.expected);
}

TEST(ParseEdid, CtaBlocksAddTimingsFromTheirStartByte) {
    const Timing base = EdidBuilder::at_rate(1920, 1080, 60);
    // Pieces are 18 bytes, read from the start byte but never before byte 4, and a piece must end
    // by byte 126. From byte 4, six pieces end at 111 and a seventh would end at 129. From 40,
    // four end at 111. From 109, one ends at 126, and from 110 it would reach 127.
    struct Case {
        const char* label;
        std::uint8_t start;
        std::size_t written;  // timings written from the start on
        std::size_t read;     // timings the reader finds there
    } cases[] = {
        {"start 0 reads from byte 4: six whole pieces up to byte 111", 0, 7, 6},
        {"start 3 still reads from byte 4", 3, 6, 6},
        {"start 4", 4, 6, 6},
        {"start 40: four pieces fit before byte 127", 40, 5, 4},
        {"start 109 leaves one piece", 109, 1, 1},
        {"start 110 leaves too little", 110, 1, 0},
        {"start 126 leaves nothing", 126, 0, 0},
        {"start above 126 skips the block", 127, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<Timing> timings;
        for (std::size_t i = 0; i < c.written; ++i) timings.push_back(EdidBuilder::at_rate(800 + 8 * i, 600, 60));
        // Each case also has the base block's timing, hence 1 + read.
        auto bytes = EdidBuilder().timing(0, base).cta(timings, c.start).bytes();
        // Bytes 4..21 of the extension get a real timing, which would add one if a start of 127
        // were not honoured.
        if (c.start == 127) {
            // Timing bytes in the data area must not be read when the start is past the block.
            const auto t = EdidBuilder().cta({base}).bytes();
            std::copy(t.begin() + 128 + 4, t.begin() + 128 + 22, bytes.begin() + 128 + 4);
        }
        const auto info = parsed(bytes);
        EXPECT_EQ(info.timings.size(), 1 + c.read) << c.label;
    }
}

TEST(ParseEdid, CtaPiecesWithoutClockOrSizeAddNothingButTheWalkGoesOn) {
    // The zero timing and the zero-height one add nothing, yet the 144 Hz piece after them is
    // still read.
    Timing empty_height = EdidBuilder::at_rate(1280, 720, 60);
    empty_height.height = 0;
    const auto info = parsed(EdidBuilder()
                                 .timing(0, EdidBuilder::at_rate(1920, 1080, 60))
                                 .cta({Timing{}, empty_height, EdidBuilder::at_rate(1920, 1080, 144)})
                                 .bytes());
    EXPECT_EQ(sizes(info), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1920, 1080}, {1920, 1080}}));
    EXPECT_NEAR(info.timings[1].refresh_hz, 144, 0.1);
}

TEST(ParseEdid, ExtensionsCountOnlyWithinTheCountAndWholeBlocks) {
    const auto cta = [](std::uint32_t w) { return std::vector<Timing>{EdidBuilder::at_rate(w, 600, 60)}; };
    // Count 1, two blocks present: the second is not read.
    EXPECT_EQ(parsed(EdidBuilder().cta(cta(800)).cta(cta(1024)).extension_count(1).bytes()).timings.size(), 1u);
    // Count 0 with a block present: nothing.
    EXPECT_TRUE(parsed(EdidBuilder().cta(cta(800)).extension_count(0).bytes()).timings.empty());
    // Count 3, one block present: only that one.
    EXPECT_EQ(parsed(EdidBuilder().cta(cta(800)).extension_count(3).bytes()).timings.size(), 1u);
    // A partial second block is not read.
    auto partial = EdidBuilder().cta(cta(800)).cta(cta(1024)).bytes();
    // 128 × 3 − 1 cuts the last byte of the second extension block, so only the first extension
    // counts.
    partial.resize(128 * 3 - 1);
    EXPECT_EQ(parsed(partial).timings.size(), 1u);
    // Blocks with other tags are passed over; the next CTA block still counts.
    EXPECT_EQ(sizes(parsed(EdidBuilder().other_block(0x00).other_block(0xF0).cta(cta(1024)).bytes())),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1024, 600}}));
}

TEST(ParseEdid, DisplayIdTypeOneAndSevenTimingsCountInBlockOrder) {
    using Block = EdidBuilder::DataBlock;
    // 2560 x 1600 with blanking 80 x 40: 2640 x 1640 pixels a frame.
    const EdidBuilder::DisplayIdTiming type_one{71'437, 2560, 80, 1600, 40};       // 10 kHz units
    const EdidBuilder::DisplayIdTiming type_seven{1'039'104, 2560, 80, 1600, 40};  // 1 kHz units
    // Timings come in block order: the base block, the first DisplayID section, the CTA block,
    // then the second DisplayID section.
    const auto info = parsed(EdidBuilder()
                                 .timing(0, EdidBuilder::at_rate(2560, 1600, 60))
                                 .display_id({Block{0x03, {type_one}}}, -1, 0x12)
                                 .cta({EdidBuilder::at_rate(1920, 1200, 60)})
                                 .display_id({Block{0x22, {type_seven}}})
                                 .bytes());
    ASSERT_EQ(info.timings.size(), 4u);
    // Refresh is the clock over the total pixels. 71,437 × 10,000 / (2,640 × 1,640) = 714,370,000
    // / 4,329,600 ≈ 165.0 Hz. The type-seven clock in 1 kHz units gives 1,039,104,000 / 4,329,600
    // = 240 Hz exactly.
    EXPECT_NEAR(info.timings[1].refresh_hz, 71'437 * 10'000.0 / (2640.0 * 1640.0), 1e-9);
    EXPECT_EQ(info.timings[2].width, 1920u);
    EXPECT_NEAR(info.timings[3].refresh_hz, 1'039'104 * 1'000.0 / (2640.0 * 1640.0), 1e-9);
    EXPECT_EQ(info.timings[3].height, 1600u);
}

TEST(ParseEdid, DisplayIdSectionBoundsAndBlockLengths) {
    using Block = EdidBuilder::DataBlock;
    const EdidBuilder::DisplayIdTiming t{100'000, 1920, 80, 1080, 40};
    const Block timing{0x22, {t}};
    const Block two{0x22, {t, t}};
    struct Case {
        const char* label;
        std::vector<Block> blocks;
        int section_length;
        std::size_t timings;
    } cases[] = {
        {"one block, one timing", {timing}, -1, 1},
        {"other tags are walked over", {Block{0x20, {t}}, timing}, -1, 1},
        {"either tag whatever the version", {Block{0x03, {t}}, Block{0x22, {t}}}, -1, 2},
        {"a section longer than 121 bytes adds nothing", {timing}, 122, 0},
        {"a section that ends inside the block stops the walk", {timing, timing}, 23 + 10, 1},
        {"a payload that is not a whole timing keeps its whole ones", {Block{0x22, {t, t}, -3}}, -1, 1},
        {"a data block running past the section's end stops the walk", {timing, Block{0x22, {t}, 1}}, -1, 1},
        {"two timings in one data block", {two}, -1, 2},
    };
    for (const auto& c : cases) {
        const auto info = parsed(EdidBuilder().display_id(c.blocks, c.section_length).bytes());
        EXPECT_EQ(info.timings.size(), c.timings) << c.label;
    }
}

TEST(ParseEdid, DisplayIdTotalPixelCountNeedsSixtyFourBits) {
    // 70,000 x 70,000 pixels a frame: 4.9e9, past 32 bits.
    const EdidBuilder::DisplayIdTiming huge{16'000'000, 40'000, 30'000, 40'000, 30'000};
    // 40,000 + 30,000 = 70,000 each way, and 70,000² = 4.9e9 is more than 4,294,967,295. The
    // expected rate is 16,000,000 × 10,000 / 4.9e9 ≈ 32.65 Hz.
    const auto info = parsed(EdidBuilder().display_id({{0x03, {huge}}}).bytes());
    ASSERT_EQ(info.timings.size(), 1u);
    EXPECT_NEAR(info.timings[0].refresh_hz, 16'000'000 * 10'000.0 / 4.9e9, 1e-9);
}

// ---- real panels -----------------------------------------------------------------------------

std::filesystem::path edid_fixtures() {
    // ZORVAN_TEST_DATA sets the data root; without it the path is relative to the working
    // directory.
    const char* data = std::getenv("ZORVAN_TEST_DATA");
    return std::filesystem::path(data != nullptr ? data : "tests") / "fixtures" / "edid";
}

std::vector<std::uint8_t> read_hex(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::uint8_t> bytes;
    std::string digits;
    // Every character that is not a hex digit is skipped, so spaces, line breaks and separators
    // may appear anywhere. Digits pair up into bytes, and a final unpaired digit is dropped.
    for (char c; in.get(c);) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

nlohmann::json panels() {
    std::ifstream in(edid_fixtures() / "panels.json");
    return nlohmann::json::parse(in);
}

std::string trimmed(std::string text) {
    // Only spaces are trimmed, not tabs; an all-space text becomes empty.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool noted(const nlohmann::json& panel, std::string_view words) {
    // Matches the phrase anywhere in any note; panels use notes to flag where the two readings
    // differ.
    for (const auto& note : panel["notes"]) {
        if (note.get<std::string>().find(words) != std::string::npos) return true;
    }
    return false;
}

// The decoder's text stops at the first byte outside printable ASCII, where ours has a space
// and goes on: its text is then the start of ours.
void expect_text(const std::string& id, const char* what, const nlohmann::json& decoder,
                 const std::optional<std::string>& ours, bool stops_early) {
    // The decoder has no such descriptor, so ours must have none either.
    if (decoder.is_null()) {
        EXPECT_FALSE(ours) << id << " " << what;
        return;
    }
    const std::string theirs = trimmed(decoder.get<std::string>());
    // A blank decoder text means ours must have no text either, unless the decoder stopped early,
    // in which case ours may hold the text beyond the stop.
    if (theirs.empty()) {
        if (!stops_early) {
            EXPECT_FALSE(ours) << id << " " << what;
        }
        return;
    }
    ASSERT_TRUE(ours) << id << " " << what;
    if (stops_early) {
        EXPECT_TRUE(ours->starts_with(theirs)) << id << " " << what << ": " << *ours << " / " << theirs;
    } else {
        EXPECT_EQ(*ours, theirs) << id << " " << what;
    }
}

TEST(ParseEdidRealPanels, AgreeWithTheIndependentDecoder) {
    const auto table = panels();
    // Forty panels must be present, so an empty or truncated table fails here rather than passing
    // with no checks.
    ASSERT_EQ(table.size(), 40u);
    for (const auto& [id, panel] : table.items()) {
        const auto bytes = read_hex(edid_fixtures() / (id + ".hex"));
        // The byte count in the table catches hex files that are cut short or padded.
        ASSERT_EQ(bytes.size(), panel["bytes"].get<std::size_t>()) << id;
        const auto info = parsed(bytes);
        const auto& d = panel["decoder"];
        // A panel whose letter codes fall outside 1..26 must give no manufacturer.
        const bool odd_letters = noted(panel, "manufacturer letter code is outside");
        if (odd_letters) {
            EXPECT_FALSE(info.manufacturer) << id;
        } else {
            EXPECT_EQ(info.manufacturer, d["manufacturer"].get<std::string>()) << id;
        }
        EXPECT_EQ(info.product_code, d["productCode"].get<int>()) << id;
        // The serial number is checked only where the decoder reports one.
        if (!d["serialNumber"].is_null()) {
            EXPECT_EQ(info.serial_number, d["serialNumber"].get<std::uint32_t>()) << id;
        }

        ASSERT_FALSE(info.timings.empty()) << id;
        const auto& first = d["firstTiming"];
        EXPECT_EQ(info.timings[0].width, first["width"].get<std::uint32_t>()) << id;
        EXPECT_EQ(info.timings[0].height, first["height"].get<std::uint32_t>()) << id;
        EXPECT_NEAR(info.timings[0].refresh_hz, first["refreshHz"].get<double>(), 1e-3) << id;

        // The fastest rate at the first timing's size, the panel's refresh, agrees (where the
        // decoder's list stops at an empty CTA piece, it misses timings after it).
        if (!noted(panel, "decoder stops its list")) {
            // The highest refresh among timings at the first timing's size, or 0 when there is
            // none.
            const auto fastest = [&](auto rates) {
                double best = 0;
                for (const auto& [w, h, hz] : rates) {
                    if (w == info.timings[0].width && h == info.timings[0].height) best = std::max(best, hz);
                }
                return best;
            };
            std::vector<std::tuple<std::uint32_t, std::uint32_t, double>> theirs, ours;
            for (const auto& t : d["timings"]) {
                theirs.emplace_back(t["width"].get<std::uint32_t>(), t["height"].get<std::uint32_t>(),
                                    t["refreshHz"].get<double>());
            }
            for (const auto& t : info.timings) ours.emplace_back(t.width, t.height, t.refresh_hz);
            EXPECT_NEAR(fastest(ours), fastest(theirs), 1e-3) << id;
        }

        // For panels with bytes outside printable ASCII, texts are compared by prefix, as
        // expect_text does.
        const bool stops_early = noted(panel, "outside printable ASCII");
        expect_text(id, "0xFC", d["productName"], info.monitor_name, stops_early);
        // Panels noted to hide the 0xFF text skip that comparison.
        if (!noted(panel, "hides the 0xFF")) expect_text(id, "0xFF", d["serialText"], info.serial_text, stops_early);
        // The decoder shows some 0xFE descriptors as part numbers or raw bytes instead of texts.
        if (!noted(panel, "SPWG layout") && !noted(panel, "Detailed mode")) {
            // Each 0xFE text must match the decoder's alphanumeric entries one for one and in
            // order.
            ASSERT_EQ(info.display_texts.size(), d["alphanumeric"].size()) << id;
            for (std::size_t i = 0; i < info.display_texts.size(); ++i) {
                expect_text(id, "0xFE", d["alphanumeric"][i], info.display_texts[i], stops_early);
            }
        }
    }
}

}  // namespace
}  // namespace zorvan::scanner
