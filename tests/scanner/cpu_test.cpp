// The cpu section on the scripted processor and registry.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "platform/raw_records.hpp"
#include "scanner/sections/cpu.hpp"

namespace zorvan::scanner {
namespace {

constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

CpuInfo cpu_of(win::fake::FakePlatform& machine) {
    auto platform = machine.platform();
    return collect_cpu(platform);
}

// A processor without brand leaves and without leaf 0x16.
void plain_processor(win::fake::FakeProcessor& p, std::uint32_t max_basic = 0x0D) {
    // Leaf 0 reports the highest basic leaf in its first register; the default 0x0D stays below
    // 0x16, so the clock leaf is never read and base_mhz can come only from the registry.
    p.set_cpuid(0x0, 0, {max_basic, 0, 0, 0});
    p.set_vendor("GenuineIntel");
    // The highest extended leaf is 0x80000001, below the brand leaves 0x80000002 to 0x80000004, so
    // the processor gives no name.
    p.set_cpuid(0x80000000, 0, {0x80000001, 0, 0, 0});
}

TEST(CollectCpu, EveryAnswerOfAModernProcessor) {
    win::fake::FakePlatform machine;
    machine.registry.set_dword(win::kHkeyLocalMachine, kProcessorKey, "~MHz", 1999);
    const CpuInfo info = cpu_of(machine);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.reason, std::nullopt);
    EXPECT_EQ(info.name, "Fake Processor 2.00GHz");
    EXPECT_EQ(info.manufacturer, "FakeVendorID");
    EXPECT_EQ(info.cores, 4u);
    EXPECT_EQ(info.threads, 8u);
    EXPECT_EQ(info.base_mhz, 2000u);  // the processor's own word wins over the measured clock
    EXPECT_EQ(info.max_mhz, 4000u);
}

TEST(CollectCpu, BrandTextLosesPaddingAndInnerRunsOfBlanks) {
    struct Case {
        std::string brand;
        std::optional<std::string> name;
    };
    // The brand is at most 48 bytes (three leaves of 16), so the all-'N' case checks that a
    // full-length brand passes unchanged. Leading 0 bytes, the tab and runs of blanks fold into
    // single spaces. The inner 0 byte in "A\0B" vanishes without leaving a space, unlike
    // cpuid_text below, which keeps inner 0 bytes.
    const Case cases[] = {
        {"       Example(R) CPU  X5   2.10GHz", "Example(R) CPU X5 2.10GHz"},
        {std::string("\0\0Intel(R) Core(TM)\ti7 ", 22), "Intel(R) Core(TM) i7"},
        {std::string(48, 'N'), std::string(48, 'N')},
        {"AMD Ryzen 7 \xFF", "AMD Ryzen 7 \xEF\xBF\xBD"},  // a broken byte becomes U+FFFD
        {"Intel\xC2\xA0"
         "Core",
         "Intel Core"},                  // no-break space is white space too
        {std::string("A\0B", 3), "AB"},  // an inner 0 byte goes with the cleaning
    };
    // Each case builds its own machine, so no brand from an earlier case carries over.
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        machine.processor.set_brand(c.brand);
        EXPECT_EQ(cpu_of(machine).name, c.name) << c.brand;
    }
}

TEST(CollectCpu, NameFallsBackOnTheRegistryText) {
    struct Case {
        const char* what;
        std::string brand;  // "" leaves the brand leaves all 0 bytes
        std::uint32_t max_extended;
        std::function<void(win::fake::FakeRegistry&)> registry;
        std::optional<std::string> name;
    };
    // The registry name is used only when the brand leaves lie beyond the highest extended leaf or
    // hold nothing but 0 bytes. It gets the same blank folding. A value that is not a string
    // counts as absent, and a 300-character name is cut to its first 256.
    const Case cases[] = {
        {"no brand leaves", "Unused Brand", 0x80000001,
         [](auto& r) {
             r.set_string(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", "  Registry   CPU @ 1.8GHz ");
         },
         "Registry CPU @ 1.8GHz"},
        {"a brand of 0 bytes", "", 0x80000008,
         [](auto& r) { r.set_string(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", "Registry CPU"); },
         "Registry CPU"},
        {"brand wins", "Brand CPU", 0x80000004,
         [](auto& r) { r.set_string(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", "Registry CPU"); },
         "Brand CPU"},
        {"the name value is not text", "", 0x80000001,
         [](auto& r) { r.set_dword(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", 7); }, std::nullopt},
        {"no name value", "", 0x80000001, [](auto&) {}, std::nullopt},
        {"a name of 300 characters", "", 0x80000001,
         [](auto& r) {
             r.set_string(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", std::string(300, 'n'));
         },
         std::string(256, 'n')},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        machine.processor.set_brand(c.brand);
        // The highest extended leaf decides whether the brand leaves are read at all; 0x80000001
        // puts them out of reach even with a brand scripted.
        machine.processor.set_cpuid(0x80000000, 0, {c.max_extended, 0, 0, 0});
        c.registry(machine.registry);
        const CpuInfo info = cpu_of(machine);
        EXPECT_EQ(info.status, ProbeStatus::Ok) << c.what;  // the cores are known
        EXPECT_EQ(info.name, c.name) << c.what;
    }
}

TEST(CollectCpu, WithoutNameAndCoresTheSectionFails) {
    win::fake::FakePlatform machine;
    // No brand is in reach and the registry holds no name, so failing the topology query as well
    // leaves neither a name nor a core count.
    plain_processor(machine.processor);
    // Only the core records depend on this error; threads still come out as 8 in the second call
    // below, so they are counted from the active processors instead.
    machine.processor.topology_error = win::kErrorNotSupported;
    machine.registry.set_dword(win::kHkeyLocalMachine, kProcessorKey, "~MHz", 2400);
    const CpuInfo info = cpu_of(machine);
    EXPECT_EQ(info.status, ProbeStatus::Error);
    EXPECT_EQ(info.reason, "CPUID and processor topology unavailable");
    // What was found until then is dropped.
    EXPECT_EQ(info.manufacturer, std::nullopt);
    EXPECT_EQ(info.threads, std::nullopt);
    EXPECT_EQ(info.base_mhz, std::nullopt);

    // Either one alone is enough.
    machine.registry.set_string(win::kHkeyLocalMachine, kProcessorKey, "ProcessorNameString", "Registry CPU");
    // Same machine with a registry name added: the name alone is enough for Ok, while cores stay
    // empty.
    const CpuInfo named = cpu_of(machine);
    EXPECT_EQ(named.status, ProbeStatus::Ok);
    EXPECT_EQ(named.cores, std::nullopt);
    EXPECT_EQ(named.threads, 8u);
    EXPECT_EQ(named.manufacturer, "GenuineIntel");
}

TEST(CollectCpu, ClocksFromLeaf16OrTheMeasuredClock) {
    struct Case {
        const char* what;
        std::uint32_t max_basic;
        win::CpuidRegs leaf16;
        std::optional<std::uint64_t> base, max;
    };
    // Leaf 0x16 gives the base clock in its first register and the top clock in its second, with
    // only the low 16 bits used: 0x12340000 | 3000 gives 3000. A base of 0 falls back to the
    // measured clock. A top clock of 0 is none. A highest basic leaf below 0x16 ignores the leaf
    // even though it is scripted.
    const Case cases[] = {
        {"leaf 0x16 known", 0x16, {2800, 4700, 100, 0}, 2800, 4700},
        {"only the high bits set", 0x1F, {0x12340000 | 3000, 0xFFFF0000 | 5000, 0, 0}, 3000, 5000},
        {"base 0 takes the measured clock", 0x16, {0, 4200, 0, 0}, 1898, 4200},
        {"both 0", 0x16, {0, 0, 0, 0}, 1898, std::nullopt},
        {"no leaf 0x16", 0x15, {2800, 4700, 100, 0}, 1898, std::nullopt},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        // Leaf 0 is scripted per case because its first register decides whether leaf 0x16 is in
        // range.
        machine.processor.set_cpuid(0x0, 0, {c.max_basic, 0, 0, 0});
        machine.processor.set_vendor("GenuineIntel");
        machine.processor.set_cpuid(0x16, 0, c.leaf16);
        machine.registry.set_dword(win::kHkeyLocalMachine, kProcessorKey, "~MHz", 1898);
        const CpuInfo info = cpu_of(machine);
        EXPECT_EQ(info.base_mhz, c.base) << c.what;
        EXPECT_EQ(info.max_mhz, c.max) << c.what;
    }
}

TEST(CollectCpu, MeasuredClockOfEveryNumberKind) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::optional<std::uint64_t> mhz;
    };
    // DWORD and QWORD values, and binary values of exactly 4 or 8 bytes, are read little-endian:
    // 0x6A, 0x07 gives 0x076A = 1898. The 8-byte case sets the top byte to show that all eight
    // bytes count. A DWORD of 0 stays 0 here, unlike a base of 0 in leaf 0x16. Any other length or
    // a string yields nothing.
    const Case cases[] = {
        {"REG_DWORD", win::kRegDword, {0x60, 0x09, 0, 0}, 2400},
        {"REG_DWORD of 0", win::kRegDword, {0, 0, 0, 0}, 0},
        {"REG_QWORD", win::kRegQword, {0x60, 0x09, 0, 0, 0, 0, 0, 0}, 2400},
        {"REG_BINARY of 4 bytes", win::kRegBinary, {0x6A, 0x07, 0x00, 0x00}, 1898},
        {"REG_BINARY of 8 bytes", win::kRegBinary, {0x6A, 0x07, 0, 0, 0, 0, 0, 1}, 0x010000000000076Aull},
        {"REG_BINARY of 3 bytes", win::kRegBinary, {0x6A, 0x07, 0x00}, std::nullopt},
        {"REG_SZ", win::kRegSz, {'2', 0, '4', 0, '0', 0, '0', 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        plain_processor(machine.processor);
        machine.registry.set_value(win::kHkeyLocalMachine, kProcessorKey, "~MHz", c.type, c.data);
        EXPECT_EQ(cpu_of(machine).base_mhz, c.mhz) << c.what;
    }
}

TEST(CollectCpu, CoresAreTheCoreRecordsAndThreadsCountEveryGroup) {
    win::fake::FakePlatform machine;
    // The thread count must add up the processors of every group, giving 96 rather than one
    // group's share.
    machine.processor.set_layout(48, 2);  // 96 logical processors: two groups
    CpuInfo info = cpu_of(machine);
    EXPECT_EQ(info.cores, 48u);
    EXPECT_EQ(info.threads, 96u);
    machine.processor.set_layout(6, 1);
    info = cpu_of(machine);
    EXPECT_EQ(info.cores, 6u);
    EXPECT_EQ(info.threads, 6u);
    // With no active processors the thread count is absent rather than 0.
    machine.processor.active_count = 0;
    EXPECT_EQ(cpu_of(machine).threads, std::nullopt);
}

TEST(CollectCpu, TheRecordWalkStopsAtTheLengthOrASizeOf0) {
    // Each record starts with an 8-byte header whose size field sits 4 bytes in; the walk moves
    // from record to record by that size.
    const auto core = win::build_processor_records(win::kRelationProcessorCore, {{0, 1}});  // 48 bytes
    auto three = core;
    three.insert(three.end(), core.begin(), core.end());
    three.insert(three.end(), core.begin(), core.end());
    auto zero_size = three;
    // The size 48 fits in the field's low byte, so clearing byte 48 + 4 = 52 makes the second
    // record's size 0 and stops the walk after one core.
    zero_size[48 + 4] = 0;  // the second record says size 0
    auto overlong = core;
    overlong[4] = 200;  // counted: its header lies inside; the walk then leaves the length
    // Exactly one header with nothing after it still counts as a core.
    auto header_only = std::vector<std::uint8_t>(core.begin(), core.begin() + 8);
    // Seven bytes cannot hold a header, so no core is counted and cores stays empty.
    auto cut_header = std::vector<std::uint8_t>(core.begin(), core.begin() + 7);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> records;
        std::optional<std::uint64_t> cores;
    };
    const Case cases[] = {
        {"three records", three, 3},
        {"a size of 0 ends the walk", zero_size, 1},
        {"a record longer than the answer", overlong, 1},
        {"a header alone", header_only, 1},
        {"less than a header, and a length not a multiple of 8", cut_header, std::nullopt},
        {"no records", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        machine.processor.set_records(win::kRelationProcessorCore, c.records);
        const CpuInfo info = cpu_of(machine);
        EXPECT_EQ(info.cores, c.cores) << c.what;
        // The status stays Ok even when no cores are counted, because a name is still found.
        EXPECT_EQ(info.status, ProbeStatus::Ok) << c.what;  // the brand is there
    }
}

// cpuid_text trims 0 bytes and blanks at both ends only. It keeps inner 0 bytes, returns nothing
// when nothing remains, and turns invalid UTF-8 into U+FFFD.
TEST(CpuidText, RegisterBytesAsText) {
    const auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(cpuid_text(bytes("GenuineIntel")), "GenuineIntel");
    EXPECT_EQ(cpuid_text(bytes(std::string_view("\0 Intel \0\0", 10))), "Intel");
    EXPECT_EQ(cpuid_text(bytes(std::string_view("A\0B\0", 4))), std::string("A\0B", 3));  // inner 0 bytes stay
    EXPECT_EQ(cpuid_text(bytes(std::string_view("\0\0\0\0", 4))), std::nullopt);
    EXPECT_EQ(cpuid_text(bytes("   ")), std::nullopt);
    EXPECT_EQ(cpuid_text({}), std::nullopt);
    // A lone 0xC3 lead byte with no continuation byte is invalid UTF-8 and becomes U+FFFD, encoded
    // as EF BF BD.
    EXPECT_EQ(cpuid_text(bytes("\xC3")), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zorvan::scanner
