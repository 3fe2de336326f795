// The NVMe health log and the ATA SMART data turned into the report's health values, and the
// two requests as the drive receives them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builders/ata_smart_sector.hpp"
#include "builders/nvme_health_log.hpp"
#include "platform/le_bytes.hpp"
#include "scanner/storage/ata_smart.hpp"
#include "scanner/storage/nvme_health.hpp"

namespace zorvan::scanner {
namespace {

using testing::AtaAttribute;
using testing::Counter128;
using testing::NvmeHealthLog;

constexpr std::uint64_t kCap = 9'007'199'254'740'991;  // 2^53 - 1

Smart nvme_smart(const NvmeHealthLog& log) { return smart_from_nvme_log(log.bytes()); }

TEST(NvmeHealthRequest, AsksForLogPageTwoIn560Bytes) {
    const auto r = build_nvme_health_request();
    const std::uint32_t expected[] = {50, 0, 3, 2, 2, 0, 40, 512};
    // The first 32 bytes are eight little-endian 32-bit words, each compared on its own; streaming
    // i names the word that differs.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(win::le_u32(r, 4 * i), expected[i]) << i;
    // Every byte after those words, up to the request's full length, must be zero; ASSERT stops at
    // the first nonzero byte so one bad buffer gives one failure.
    for (std::size_t i = 32; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
}

TEST(NvmeHealthLog, CompositeTemperatureWindow) {
    // Celsius is kelvin minus 273, kept only within -50..150. For example, 310 gives 37. 222 (-51)
    // and 424 (151) lie one degree outside the window and give no value, as do 0 and 500.
    const std::pair<std::uint16_t, std::optional<std::int32_t>> cases[] = {
        {310, 37},           {223, -50},        {423, 150},         {222, std::nullopt},
        {424, std::nullopt}, {0, std::nullopt}, {500, std::nullopt}};
    for (const auto& [kelvin, celsius] : cases) {
        NvmeHealthLog log;
        log.composite_kelvin = kelvin;
        EXPECT_EQ(nvme_smart(log).temperature_c, celsius) << kelvin;
    }
}

TEST(NvmeHealthLog, DataUnitsWrittenAsBytesText) {
    // Counter128 is initialized as {low, high}. Bytes are units times 512000, so {1, 0} gives
    // 512000. {0, 1} is 2^64 units, and 2^64 × 512000 = 9444732965739290427392000, which only a
    // 128-bit product holds.
    const std::pair<Counter128, std::optional<std::string>> cases[] = {
        {{0, 0}, "0"},
        {{1, 0}, "512000"},
        {{0, 1}, "9444732965739290427392000"},  // past 2^64
        // the largest count whose product still fits 128 bits, and one more
        {{17856448263350845964ull, 36028797018963ull}, "340282366920938463463374607431768064000"},
        {{17856448263350845965ull, 36028797018963ull}, std::nullopt},
        {{~0ull, ~0ull}, std::nullopt},
    };
    for (const auto& [units, text] : cases) {
        NvmeHealthLog log;
        log.data_units_written = units;
        EXPECT_EQ(nvme_smart(log).bytes_written, text) << units.high << ":" << units.low;
    }
}

TEST(NvmeHealthLog, CountersAreCappedBelow2To53) {
    // A counter passes through unchanged up to kCap and is clamped above it. {16, 1} has a nonzero
    // high half, so it lies above 2^64 and clamps whatever its low half is.
    const std::pair<Counter128, std::uint64_t> cases[] = {
        {{0, 0}, 0}, {{kCap - 1, 0}, kCap - 1}, {{kCap, 0}, kCap}, {{~0ull, 0}, kCap}, {{16, 1}, kCap}};
    for (const auto& [value, expected] : cases) {
        NvmeHealthLog log;
        // The three counters get the same value, so one loop checks the clamp for each of them.
        log.power_on_hours = value;
        log.unsafe_shutdowns = value;
        log.media_errors = value;
        const Smart s = nvme_smart(log);
        EXPECT_EQ(s.power_on_hours, expected);
        EXPECT_EQ(s.unsafe_shutdowns, expected);
        EXPECT_EQ(s.media_errors, expected);
    }
}

TEST(NvmeHealthLog, BytesAsTheyAreAndTheFieldsNvmeDoesNotHave) {
    NvmeHealthLog log;
    log.critical_warning = 0xFF;
    log.percentage_used = 255;  // a worn drive may pass 100
    const Smart s = nvme_smart(log);
    // critical_warning and percentage_used are the log's raw bytes with no range check: 0xFF comes
    // out as 255.
    EXPECT_EQ(s.critical_warning, 255);
    EXPECT_EQ(s.percentage_used, 255u);
    // These three values exist only for ATA attributes and stay empty when the source is an NVMe
    // log.
    EXPECT_EQ(s.remaining_life_pct, std::nullopt);
    EXPECT_EQ(s.reallocated_sectors, std::nullopt);
    EXPECT_EQ(s.pending_sectors, std::nullopt);
}

TEST(NvmeHealthReply, LogIsFoundOnlyWhereItFits) {
    NvmeHealthLog log;
    log.critical_warning = 4;
    const auto page = log.bytes();
    struct Case {
        std::uint32_t offset, length;
        std::optional<std::size_t> at;  // where the page starts in the buffer
    };
    // The page sits at 8 + offset and needs a length of at least 512, with 8 + offset + 512 within
    // 560 bytes. Offset 40 puts the page at byte 48, and 8 + 40 + 512 = 560 exactly.
    const Case cases[] = {
        {40, 512, 48},
        {40, 4096, 48},  // a longer length is fine: 512 bytes are taken
        {40, 511, std::nullopt},
        {41, 512, std::nullopt},           // 8 + 41 + 512 > 560
        {0xFFFFFFF8u, 512, std::nullopt},  // 8 + offset wraps to 0 in 32 bits
        {0xFFFFFFFFu, 512, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reply = testing::nvme_reply(page, c.offset, c.length);
        const auto found = nvme_log_in_reply(reply);
        ASSERT_EQ(found.has_value(), c.at.has_value()) << c.offset << "/" << c.length;
        if (!found) continue;
        EXPECT_EQ(found->size(), 512u);
        // The result points into the reply buffer itself, so its data pointer equals the buffer
        // start plus the page's position.
        EXPECT_EQ(found->data(), reply.data() + *c.at);
    }
    // A 31-byte buffer gives no log instead of a read past its end.
    EXPECT_FALSE(nvme_log_in_reply(std::vector<std::uint8_t>(31, 0)));
}

TEST(AtaSmartRequest, SmartReadDataTaskFile) {
    const auto r = build_ata_smart_request();
    // The fields in bytes 0..39 are little-endian integers at fixed offsets. The eight task-file
    // bytes follow at 40..47, and every byte from 48 to the end must be zero.
    EXPECT_EQ(win::le_u16(r, 0), 48);
    EXPECT_EQ(win::le_u16(r, 2), 3);  // drive ready required, data in
    EXPECT_EQ(win::le_u32(r, 4), 0u);
    EXPECT_EQ(win::le_u32(r, 8), 512u);
    EXPECT_EQ(win::le_u32(r, 12), 5u);
    EXPECT_EQ(win::le_u64(r, 16), 0u);
    EXPECT_EQ(win::le_u64(r, 24), 48u);
    EXPECT_EQ(win::le_u64(r, 32), 0u);
    const std::uint8_t task[8] = {0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0x00};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(r[40 + i], task[i]) << i;
    for (std::size_t i = 48; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
}

TEST(AtaSmartSector, AttributesInSlotOrderWith48BitRaw) {
    // A sector has 30 slots of 12 bytes starting at byte 2, so slot 29 starts at 2 + 29 × 12 =
    // 350. Slots left at their default are not part of the result, which keeps slot order.
    std::vector<AtaAttribute> slots(30);
    // Raw values span 48 bits, so a value of 48 one-bits must come back whole.
    slots[0] = {9, 99, 98, 0xFFFFFFFFFFFFull};
    slots[3] = {194, 70, 40, 0x0028001E0024ull};
    slots[29] = {5, 100, 100, 7};  // the last slot, at byte 350
    const auto sector = testing::ata_smart_sector(slots);
    const auto attributes = smart_attributes(sector);
    const std::vector<SmartAttribute> expected = {
        {9, 99, 98, 0xFFFFFFFFFFFFull}, {194, 70, 40, 0x0028001E0024ull}, {5, 100, 100, 7}};
    EXPECT_EQ(attributes, expected);
    // A sector in which every slot is empty gives an empty list, not an error.
    EXPECT_TRUE(smart_attributes(testing::ata_smart_sector({})).empty());
}

// Builds a sector from the attributes, parses it and derives the health values. The media defaults
// to SSD because HDD media suppresses remaining life.
Smart ata(const std::vector<AtaAttribute>& attributes, MediaType media = MediaType::Ssd) {
    return smart_from_ata(smart_attributes(testing::ata_smart_sector(attributes)), media);
}

TEST(AtaSmartValues, RemainingLifeTriesItsIdsInOrder) {
    struct Case {
        std::vector<AtaAttribute> attributes;
        MediaType media;
        std::optional<std::uint64_t> life;
    };
    // The second field is the value that must lie in 0..100 for remaining life. 231 is tried
    // before 177. A first 231 that is out of range ends the search for 231, so a later 231 slot is
    // never used. 202 at 200 gives nothing.
    const Case cases[] = {
        {{{231, 101}, {177, 95}}, MediaType::Ssd, 95},  // 101 is out of range: the next id
        {{{177, 95}, {231, 80}}, MediaType::Ssd, 80},   // id order, not slot order
        {{{233, 100}}, MediaType::Ssd, 100},
        {{{169, 0}}, MediaType::Unknown, 0},
        {{{231, 90}}, MediaType::Hdd, std::nullopt},              // rotating media: never
        {{{231, 101}, {231, 50}}, MediaType::Ssd, std::nullopt},  // only the first 231 counts
        {{{202, 200}}, MediaType::Ssd, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ata(c.attributes, c.media).remaining_life_pct, c.life);
}

TEST(AtaSmartValues, TemperatureCountersAndFallbacks) {
    // Attribute 197 also keeps only its lower 32 bits: 0x1'0000'0002 gives 2 pending sectors, just
    // as (1 << 32) + 16 gives 16 hours for attribute 9.
    Smart s = ata({{194, 100, 100, 0x1E00},
                   {190, 100, 100, 41},
                   {9, 100, 100, (1ull << 32) + 16},
                   {192, 100, 100, 12},
                   {5, 100, 100, 3},
                   {197, 100, 100, 0x1'0000'0002ull}});
    EXPECT_EQ(s.temperature_c, 41);    // 194's lowest byte is 0: out of range
    EXPECT_EQ(s.power_on_hours, 16u);  // only the lower 32 bits
    EXPECT_EQ(s.unsafe_shutdowns, 12u);
    EXPECT_EQ(s.reallocated_sectors, 3u);
    EXPECT_EQ(s.pending_sectors, 2u);
    // The values that only an NVMe log carries stay empty for ATA.
    EXPECT_EQ(s.percentage_used, std::nullopt);
    EXPECT_EQ(s.bytes_written, std::nullopt);
    EXPECT_EQ(s.media_errors, std::nullopt);
    EXPECT_EQ(s.critical_warning, std::nullopt);

    s = ata({{194, 100, 100, 200}, {174, 100, 100, 7}, {192, 100, 100, 12}});
    EXPECT_EQ(s.temperature_c, std::nullopt);  // 200 °C and no 190
    EXPECT_EQ(s.unsafe_shutdowns, 7u);         // 174 before 192
    // Only the lowest raw byte of 194 is the temperature: 0x3C002D gives 0x2D = 45, and the upper
    // bytes are ignored.
    EXPECT_EQ(ata({{194, 100, 100, 0x3C002D}}).temperature_c, 45);
    // 150 is the top of the accepted range and is kept.
    EXPECT_EQ(ata({{190, 100, 100, 150}}).temperature_c, 150);
    // Without attribute 9 there is no power-on count at all, rather than a zero.
    EXPECT_EQ(ata({{1, 100}}).power_on_hours, std::nullopt);
}

}  // namespace
}  // namespace zorvan::scanner

namespace zorvan::scanner {
namespace {

// The parsers take any block without reading past it: a shorter one gives what it holds.
TEST(HealthParsers, ShortBlocksAreReadOnlyAsFarAsTheyGo) {
    auto sector = testing::ata_smart_sector({{9, 100, 100, 5}, {194, 100, 100, 30}});
    // 2 + 12 + 11 = 25 bytes. The first slot (bytes 2..13) is whole. The second slot is one byte
    // short and is dropped rather than read.
    sector.resize(2 + 12 + 11);  // the second slot lacks its last byte
    EXPECT_EQ(smart_attributes(sector), (std::vector<SmartAttribute>{{9, 100, 100, 5}}));
    EXPECT_TRUE(smart_attributes({}).empty());
    auto log = testing::NvmeHealthLog{}.bytes();
    // One byte short of a 512-byte page: both values come back empty, not partly read.
    log.resize(511);
    EXPECT_EQ(smart_from_nvme_log(log).temperature_c, std::nullopt);
    EXPECT_EQ(smart_from_nvme_log(log).power_on_hours, std::nullopt);
}

}  // namespace
}  // namespace zorvan::scanner
