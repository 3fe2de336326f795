// The memory section: Windows' totals on the fake, modules and slots from built SMBIOS tables.
#include <gtest/gtest.h>

#include "builders/smbios_builder.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/memory.hpp"

namespace zorvan::scanner {
namespace {

using testing::DeviceFields;
using testing::SmbiosStructureBuilder;
using testing::SmbiosTableBuilder;

// One gibibyte in bytes. The fake's installed total is set in KiB, so 16 GiB there is written as
// 16 * 1024 * 1024.
constexpr std::uint64_t kGiB = 1ull << 30;

// Takes the machine by reference so a test can preset the fake memory totals or their failure
// before the collect.
MemoryInfo memory_of(win::fake::FakePlatform& machine, const SmbiosRead& read) {
    auto platform = machine.platform();
    return collect_memory(platform, read);
}

// One array of system memory with the given devices, in an SMBIOS table of that version.
std::vector<std::uint8_t> table_with(const std::vector<DeviceFields>& devices, std::uint8_t major = 3,
                                     std::uint8_t minor = 4) {
    SmbiosTableBuilder t;
    // One array, handle 0x1000, declaring as many slots as there are devices. Tests that expect
    // slots_total rely on this count.
    t.add(testing::memory_array(0x1000, static_cast<std::uint16_t>(devices.size())));
    // Device handles run upward from 0x1100. Each device keeps its default array field, which the
    // tests below treat as this first array.
    std::uint16_t handle = 0x1100;
    for (const auto& d : devices) t.add(testing::memory_device(d, handle++));
    t.end_of_table();
    return t.rsmb(major, minor);
}

// Expects exactly one module. When there is none it returns an empty module, so later checks fail
// on values instead of indexing an empty vector.
MemoryModule only_module(const DeviceFields& d, std::uint8_t major = 3, std::uint8_t minor = 4) {
    win::fake::FakePlatform machine;
    const MemoryInfo info = memory_of(machine, table_with({d}, major, minor));
    EXPECT_EQ(info.modules.size(), 1u);
    return info.modules.empty() ? MemoryModule{} : info.modules[0];
}

// installed_kib times 1024 becomes installed_bytes, and total_phys becomes os_visible_bytes.
// Device a keeps every default field. Device b's all-zero serial is a placeholder, so it reports
// no serial.
TEST(CollectMemory, LaptopWithTwoModules) {
    win::fake::FakePlatform machine;
    machine.memory.status.total_phys = 15 * kGiB + 512 * 1024 * 1024;
    machine.memory.installed_kib = 16 * 1024 * 1024;
    DeviceFields a;
    DeviceFields b;
    b.locator = "DIMM B";
    b.manufacturer = "SK Hynix";
    b.serial = "00000000";
    b.part_number = "HMA81GS6DJR8N-XN";
    const MemoryInfo info = memory_of(machine, table_with({a, b}));
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.reason, std::nullopt);
    EXPECT_EQ(info.installed_bytes, 16 * kGiB);
    EXPECT_EQ(info.os_visible_bytes, 15 * kGiB + 512 * 1024 * 1024);
    EXPECT_EQ(info.slots_total, 2u);
    ASSERT_EQ(info.modules.size(), 2u);
    const MemoryModule& m = info.modules[0];
    EXPECT_EQ(m.slot, "DIMM A");
    EXPECT_EQ(m.bytes, 8 * kGiB);
    EXPECT_EQ(m.type, "DDR4");
    EXPECT_EQ(m.speed_mhz, 3200u);
    EXPECT_EQ(m.manufacturer, "Samsung");
    EXPECT_EQ(m.part_number, "M471A1K43DB1-CWE");
    EXPECT_EQ(m.serial, "4F2A9C17");
    EXPECT_EQ(info.modules[1].slot, "DIMM B");
    EXPECT_EQ(info.modules[1].serial, std::nullopt);
}

// When the top bit of the size word is set, the low 15 bits count KiB: 0x8200 gives 0x200 = 512
// KiB. Otherwise they count MiB: 0x4000 = 16,384 MiB. 0x7FFF points to the extended size dword at
// offset 28, counted in MiB with its top bit masked: 0x80010000 gives 65,536 MiB. Reading it needs
// length 32; at 28 the size is absent. 0xFFFF means unknown. Length 14 just holds the word at
// offsets 12 and 13.
TEST(CollectMemory, SizeWord) {
    struct Case {
        std::uint16_t size;
        std::uint32_t extended;
        std::uint8_t length;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {0x8200, 0, 40, 524'288},                  // 512 KiB: the top bit counts in KiB
        {0x4000, 0, 40, 17'179'869'184},           // 16,384 MiB
        {0x7FFF, 65'536, 40, 68'719'476'736},      // the extended size, in MiB
        {0x7FFF, 0x80010000, 40, 68'719'476'736},  // its top bit is reserved
        {0x7FFF, 65'536, 32, 68'719'476'736},      // just long enough
        {0x7FFF, 65'536, 28, std::nullopt},        // no extended size to read
        {0xFFFF, 0, 40, std::nullopt},             // unknown
        {0x0001, 0, 14, 1'048'576},                // the shortest device that counts
    };
    for (const auto& c : cases) {
        DeviceFields d;
        d.size = c.size;
        d.extended_size = c.extended;
        d.length = c.length;
        EXPECT_EQ(only_module(d).bytes, c.bytes) << std::hex << c.size << " length " << std::dec << int(c.length);
    }
}

// The speed word at offsets 21 and 22 needs length 23. From 3.3 on, 4.0 included, 0xFFFF points to
// the extended speed dword at offset 84, which needs length 88; before 3.3, 0xFFFF is read as
// 65,535. A speed of 0 gives no speed.
TEST(CollectMemory, SpeedWordAndExtendedSpeedByVersion) {
    struct Case {
        std::uint16_t speed;
        std::uint32_t extended;
        std::uint8_t major, minor, length;
        std::optional<std::uint64_t> mhz;
    };
    const Case cases[] = {
        {0xFFFF, 6400, 3, 2, 92, 65'535},  // before 3.3 the word means what it says
        {0xFFFF, 6400, 3, 3, 92, 6400},    {0xFFFF, 6400, 4, 0, 92, 6400},
        {0xFFFF, 6400, 3, 3, 88, 6400},    {0xFFFF, 6400, 3, 3, 84, std::nullopt},
        {0, 6400, 3, 4, 92, std::nullopt}, {4800, 6400, 3, 4, 92, 4800},
        {3200, 0, 2, 8, 23, 3200},         {3200, 0, 2, 8, 22, std::nullopt},
    };
    for (const auto& c : cases) {
        DeviceFields d;
        d.speed = c.speed;
        d.extended_speed = c.extended;
        d.length = c.length;
        EXPECT_EQ(only_module(d, c.major, c.minor).speed_mhz, c.mhz)
            << c.speed << " in " << int(c.major) << "." << int(c.minor) << " length " << int(c.length);
    }
}

// Length 22 holds the locator at 16 and the type at 18 but not the speed word or the later
// strings. Length 18 loses the type, and 16 loses the locator.
TEST(CollectMemory, ShortDevicesLeaveTheirLaterFieldsOut) {
    DeviceFields d;
    d.length = 22;
    const MemoryModule m = only_module(d);
    EXPECT_EQ(m.slot, "DIMM A");
    EXPECT_EQ(m.type, "DDR4");
    EXPECT_EQ(m.speed_mhz, std::nullopt);
    EXPECT_EQ(m.manufacturer, std::nullopt);
    EXPECT_EQ(m.serial, std::nullopt);
    EXPECT_EQ(m.part_number, std::nullopt);
    d.length = 18;
    EXPECT_EQ(only_module(d).type, std::nullopt);
    d.length = 16;
    EXPECT_EQ(only_module(d).slot, std::nullopt);
}

// Only the listed DDR and LPDDR codes get names; every other code, 0 and 0xFF included, gives no
// type.
TEST(CollectMemory, TypeNames) {
    const std::pair<std::uint8_t, std::optional<std::string>> cases[] = {
        {0x12, "DDR"},        {0x13, "DDR2"},       {0x18, "DDR3"},       {0x1A, "DDR4"},       {0x1B, "LPDDR"},
        {0x1C, "LPDDR2"},     {0x1D, "LPDDR3"},     {0x1E, "LPDDR4"},     {0x22, "DDR5"},       {0x23, "LPDDR5"},
        {0x02, std::nullopt}, {0x14, std::nullopt}, {0x00, std::nullopt}, {0xFF, std::nullopt},
    };
    for (const auto& [code, name] : cases) {
        DeviceFields d;
        d.type = code;
        EXPECT_EQ(only_module(d).type, name) << int(code);
    }
}

// Values are trimmed before judging, as " abcd " shows. Words match whole values only: "NONE" is
// dropped but "None1" is kept. Short values like "A1", and ones like "a-a-A-a", are dropped too,
// while "12 34" is kept.
TEST(CollectMemory, PlaceholderSerials) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"00000000", std::nullopt},
        {"FFFFFFFF", std::nullopt},
        {"SerNum0", std::nullopt},
        {"SerialNum 1234", std::nullopt},
        {"Not Specified", std::nullopt},
        {"Default string", std::nullopt},
        {"NONE", std::nullopt},
        {"Unknown", std::nullopt},
        {"A1", std::nullopt},
        {"a-a-A-a", std::nullopt},
        {"   ", std::nullopt},
        {"12 34", "12 34"},
        {"SN-4F2A9C", "SN-4F2A9C"},
        {" abcd ", "abcd"},
        {"None1", "None1"},
    };
    for (const auto& [serial, kept] : cases) {
        DeviceFields d;
        d.serial = serial;
        EXPECT_EQ(only_module(d).serial, kept) << serial;
    }
}

// The part number's leading spaces are trimmed before the cut, so 64 'P's remain rather than 2
// spaces and 62 'P's.
TEST(CollectMemory, TextsAreCutToSixtyFourCharacters) {
    DeviceFields d;
    d.locator = std::string(300, 'L');
    d.manufacturer = std::string(70, 'M');
    d.part_number = "  " + std::string(65, 'P');
    d.serial = std::string(80, '7') + "8";
    const MemoryModule m = only_module(d);
    EXPECT_EQ(m.slot, std::string(64, 'L'));
    EXPECT_EQ(m.manufacturer, std::string(64, 'M'));
    EXPECT_EQ(m.part_number, std::string(64, 'P'));
    EXPECT_EQ(m.serial, std::nullopt);  // judged after the cut: sixty-four sevens
}

// Only array 0x1000 adds slots. 0x2000 is video memory, so neither its slots nor its devices
// count. 0x3000 is too short to give a slot count, but its devices still count. 0x4000 is too
// short to state its use, so its devices are dropped. The empty slot (size 0) gives no module.
TEST(CollectMemory, WhichDevicesCount) {
    win::fake::FakePlatform machine;
    SmbiosTableBuilder t;
    DeviceFields device;
    t.add(testing::memory_array(0x1000, 2))
        .add(testing::memory_array(0x2000, 4, /*use=*/5))         // video memory: not counted
        .add(testing::memory_array(0x3000, 2, 3, /*length=*/14))  // too short for the device count
        .add(testing::memory_array(0x4000, 2, 3, /*length=*/5));  // too short for the use byte
    device.locator = "in the first array";
    t.add(testing::memory_device(device, 0x1100));
    device.size = 0;
    device.locator = "empty slot";
    t.add(testing::memory_device(device, 0x1101));
    device.size = 4096;
    device.array = 0x2000;
    device.locator = "video memory";
    t.add(testing::memory_device(device, 0x1102));
    device.array = 0x3000;
    device.locator = "in the short array";
    t.add(testing::memory_device(device, 0x1103));
    device.array = 0x4000;
    device.locator = "in the uncounted array";
    t.add(testing::memory_device(device, 0x1104));
    // Too short to name its array, and too short for a size.
    t.add(SmbiosStructureBuilder(17, 5, 0x1105)).add(SmbiosStructureBuilder(17, 13, 0x1106).word(4, 0x1000));
    t.end_of_table();
    const MemoryInfo info = memory_of(machine, t.rsmb(3, 4));
    EXPECT_EQ(info.slots_total, 2u);
    ASSERT_EQ(info.modules.size(), 2u);
    EXPECT_EQ(info.modules[0].slot, "in the first array");
    EXPECT_EQ(info.modules[1].slot, "in the short array");
}

// With no array structures at all, every device with a size counts, whatever array it names, and
// no slot total is reported.
TEST(CollectMemory, WithoutSystemArraysEveryPopulatedDeviceCounts) {
    win::fake::FakePlatform machine;
    SmbiosTableBuilder t;
    DeviceFields device;
    device.array = 0x7777;
    t.add(testing::memory_device(device, 0x1100));
    device.array = 0x8888;
    t.add(testing::memory_device(device, 0x1101));
    // Length 5 holds only the low byte of the array handle, and no size.
    t.add(SmbiosStructureBuilder(17, 5, 0x1102).byte(4, 1));  // no array handle to check; no size
    const MemoryInfo info = memory_of(machine, t.rsmb(3, 4));
    EXPECT_EQ(info.slots_total, std::nullopt);
    EXPECT_EQ(info.modules.size(), 2u);

    SmbiosTableBuilder two;
    two.add(testing::memory_array(0x1000, 2)).add(testing::memory_array(0x1001, 2));
    // Slot counts from several system arrays add up: 2 + 2 = 4. A single array declaring 0 slots
    // gives no slot total.
    EXPECT_EQ(memory_of(machine, two.rsmb(3, 4)).slots_total, 4u);
    SmbiosTableBuilder none;
    none.add(testing::memory_array(0x1000, 0));
    EXPECT_EQ(memory_of(machine, none.rsmb(3, 4)).slots_total, std::nullopt);
}

// Modules stop at the first sixteen in table order, while slots_total still reports the array's
// 20.
TEST(CollectMemory, AtMostSixteenModules) {
    std::vector<DeviceFields> devices(20);
    for (std::size_t i = 0; i < devices.size(); ++i) devices[i].locator = "DIMM " + std::to_string(i);
    win::fake::FakePlatform machine;
    const MemoryInfo info = memory_of(machine, table_with(devices));
    ASSERT_EQ(info.modules.size(), 16u);
    EXPECT_EQ(info.modules[15].slot, "DIMM 15");
    EXPECT_EQ(info.slots_total, 20u);

    // The walk itself: sixteen calls give modules, the seventeenth ends it.
    const auto block = table_with(devices);
    const auto table = parse_rsmb(block);
    ASSERT_TRUE(table.ok());
    // The walk holds a pointer into the parsed table, so the table must outlive it. allowed counts
    // down from 16, and the seventeenth call returns false with it at 0.
    MemoryDeviceWalk walk{&*table};
    std::size_t n = 0;
    while (next_memory_module(walk)) ++n;
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(walk.allowed, 0u);
}

// Windows' installed total, in KiB, wins unless it is missing or 0; otherwise the module sizes are
// summed, and any unknown size leaves the sum empty. A failed read or parse turns into a "modules
// unavailable" reason while the status stays Ok, as long as some total was found. Error comes only
// when nothing is found: the reason is then the unprefixed read error, or "no memory information"
// when the table parsed. Modules are dropped in that case.
TEST(CollectMemory, TotalsAndStatus) {
    DeviceFields known;  // 8 GiB
    DeviceFields unknown;
    unknown.size = 0xFFFF;
    const SmbiosRead panicked = base::make_err(std::string("SMBIOS read panicked"));
    struct Case {
        const char* what;
        bool status_works;
        std::optional<std::uint64_t> installed_kib;
        SmbiosRead read;
        ProbeStatus status;
        std::optional<std::string> reason;
        std::optional<std::uint64_t> installed;
        std::size_t modules;
    };
    const Case cases[] = {
        {"Windows' installed total wins over the modules' sum", true, 16 * 1024 * 1024, table_with({known}),
         ProbeStatus::Ok, std::nullopt, 16 * kGiB, 1},
        {"modules add up when Windows has no total", true, std::nullopt, table_with({known, known}), ProbeStatus::Ok,
         std::nullopt, 16 * kGiB, 2},
        {"an installed total of 0 is no total", true, 0, table_with({known}), ProbeStatus::Ok, std::nullopt, 8 * kGiB,
         1},
        {"an unknown size stops the sum", true, std::nullopt, table_with({known, unknown}), ProbeStatus::Ok,
         std::nullopt, std::nullopt, 2},
        {"an unknown size, Windows' total", true, 4 * 1024 * 1024, table_with({unknown}), ProbeStatus::Ok, std::nullopt,
         4 * kGiB, 1},
        {"no table: the totals alone", true, 16 * 1024 * 1024, panicked, ProbeStatus::Ok,
         "modules unavailable: SMBIOS read panicked", 16 * kGiB, 0},
        {"a table that does not parse", true, std::nullopt, std::vector<std::uint8_t>(5, 0), ProbeStatus::Ok,
         "modules unavailable: RSMB buffer too short (5 bytes)", std::nullopt, 0},
        {"only the installed total", false, 16 * 1024 * 1024, panicked, ProbeStatus::Ok,
         "modules unavailable: SMBIOS read panicked", 16 * kGiB, 0},
        {"only the modules", false, std::nullopt, table_with({known}), ProbeStatus::Ok, std::nullopt, 8 * kGiB, 1},
        {"nothing at all, with the table's error", false, std::nullopt, panicked, ProbeStatus::Error,
         "SMBIOS read panicked", std::nullopt, 0},
        {"nothing at all from a table without modules", false, std::nullopt, table_with({}), ProbeStatus::Error,
         "no memory information", std::nullopt, 0},
        {"modules of unknown size are dropped with the rest", false, std::nullopt, table_with({unknown}),
         ProbeStatus::Error, "no memory information", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        // Making the fake status query fail leaves os_visible_bytes empty.
        if (!c.status_works) machine.memory.status_error = win::kErrorInvalidFunction;
        machine.memory.installed_kib = c.installed_kib;
        const MemoryInfo info = memory_of(machine, c.read);
        EXPECT_EQ(info.status, c.status) << c.what;
        EXPECT_EQ(info.reason, c.reason) << c.what;
        EXPECT_EQ(info.installed_bytes, c.installed) << c.what;
        EXPECT_EQ(info.modules.size(), c.modules) << c.what;
        // On Error the section also reports no visible total and no slot count.
        if (info.status == ProbeStatus::Error) {
            EXPECT_EQ(info.os_visible_bytes, std::nullopt) << c.what;
            EXPECT_EQ(info.slots_total, std::nullopt) << c.what;
        } else {
            EXPECT_EQ(info.os_visible_bytes.has_value(), c.status_works) << c.what;
        }
    }
}

// The prefix "modules unavailable: " is 21 characters, and 21 + 479 = 500, the cap on the whole
// reason.
TEST(CollectMemory, ReasonIsCutToFiveHundredCharacters) {
    win::fake::FakePlatform machine;
    const MemoryInfo info = memory_of(machine, base::make_err(std::string(600, 'e')));
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.reason, "modules unavailable: " + std::string(479, 'e'));
}

}  // namespace
}  // namespace zorvan::scanner
