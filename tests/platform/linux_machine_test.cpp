// The Linux backend's firmware table, installed memory and processor counts on fixture roots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "builders/laptop_table.hpp"
#include "platform/linux/linux_platform.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::win::linux_backend {
namespace {

using testing::DeviceFields;
using testing::SmbiosStructureBuilder;
using testing::SmbiosTableBuilder;
using testing::SysTree;

constexpr const char* kDmi = "/sys/firmware/dmi/tables/DMI";
constexpr const char* kEntryPoint = "/sys/firmware/dmi/tables/smbios_entry_point";

// Probes for the size and then fills a buffer of that size; a size of 0 gives an empty vector
// without a second call.
std::vector<std::uint8_t> firmware_block(Firmware& firmware) {
    const std::uint32_t size = firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {});
    std::vector<std::uint8_t> raw(size);
    if (size != 0) {
        EXPECT_EQ(firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw), size);
    }
    return raw;
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed laptop's firmware files are the builder's table and a 64-bit entry point.
// ZORVAN_WRITE_FIXTURES=1 writes them anew after the builder changed.
TEST(LinuxFixtures, DmiLaptopFirmwareFilesAreTheBuiltTable) {
    const auto root = zorvan::testing::committed_sys_root("dmi-laptop");
    const auto table = zorvan::testing::dmi_laptop_table().table();
    const auto entry = zorvan::testing::entry_point_64(3, 3, static_cast<std::uint32_t>(table.size()));
    const auto dmi_path = root / "sys/firmware/dmi/tables/DMI";
    const auto entry_path = root / "sys/firmware/dmi/tables/smbios_entry_point";
    // Only the exact value "1" rewrites the fixture files before they are compared.
    if (const char* write = std::getenv("ZORVAN_WRITE_FIXTURES"); write != nullptr && std::string(write) == "1") {
        std::filesystem::create_directories(dmi_path.parent_path());
        std::ofstream(dmi_path, std::ios::binary).write(reinterpret_cast<const char*>(table.data()), table.size());
        std::ofstream(entry_path, std::ios::binary).write(reinterpret_cast<const char*>(entry.data()), entry.size());
    }
    // The committed bytes must match what the builder produces now.
    EXPECT_EQ(file_bytes(dmi_path), table);
    EXPECT_EQ(file_bytes(entry_path), entry);
}

TEST(LinuxFirmware, TableWithTheVersionOfEitherEntryPoint) {
    SmbiosTableBuilder t;
    t.add(SmbiosStructureBuilder(1, 27).text(4, "Maker")).end_of_table();
    const auto& table = t.table();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> entry;
        std::uint8_t major, minor, revision;
    };
    // Header byte 0 is always 0 and bytes 1–3 carry major, minor and revision; for the 32-bit form
    // the expected revision 0x28 pairs 2 and 8 as nibbles, and an unknown or short entry point
    // gives zeros while the table is still returned.
    const Case cases[] = {
        {"64-bit entry point", zorvan::testing::entry_point_64(3, 3, static_cast<std::uint32_t>(table.size()), 1), 3, 3,
         1},
        {"32-bit entry point", zorvan::testing::entry_point_32(2, 8, static_cast<std::uint16_t>(table.size()), 2), 2, 8,
         0x28},
        {"unknown entry point", std::vector<std::uint8_t>(31, 0x5F), 0, 0, 0},
        {"32-bit entry point cut short", std::vector<std::uint8_t>{'_', 'S', 'M', '_', 0, 31, 2, 8}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SysTree tree;
        tree.bytes(kDmi, table).bytes(kEntryPoint, c.entry);
        const SysRoot root(tree.root());
        LinuxFirmware firmware(root);
        const auto raw = firmware_block(firmware);
        ASSERT_EQ(raw.size(), table.size() + 8) << c.what;
        EXPECT_EQ(raw[0], 0) << c.what;
        EXPECT_EQ(raw[1], c.major) << c.what;
        EXPECT_EQ(raw[2], c.minor) << c.what;
        EXPECT_EQ(raw[3], c.revision) << c.what;
        // Only the low byte of the length is set, which holds while this table is under 256 bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + 4, raw.begin() + 8),
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>(table.size()), 0, 0, 0}))
            << c.what;
        EXPECT_TRUE(std::equal(table.begin(), table.end(), raw.begin() + 8)) << c.what;
    }
}

TEST(LinuxFirmware, NoDmiFolderAnswersNotFound) {
    // The small-laptop fixture has no DMI folder.
    const SysRoot root(zorvan::testing::committed_sys_root("small-laptop"));
    LinuxFirmware firmware(root);
    EXPECT_EQ(firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {}), 0u);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    LinuxMemory memory(root, firmware);
    std::uint64_t kib = 7;
    // Without a table the call fails with invalid data and leaves kib at its earlier value, 7.
    EXPECT_FALSE(memory.get_physically_installed_system_memory(&kib));
    EXPECT_EQ(get_last_error(), kErrorInvalidData);
    EXPECT_EQ(kib, 7u);
    // The visible total still comes from the kernel.
    MemoryStatusEx status;
    status.length = kMemoryStatusExSize;
    ASSERT_TRUE(memory.global_memory_status_ex(&status));
    // 8041204 KiB × 1024 bytes.
    EXPECT_EQ(status.total_phys, 8041204ull * 1024);
}

TEST(LinuxMemory, InstalledMemoryAddsUpTheFirmwaresDevices) {
    // By default a device is 8192 MiB; the 0x8000 bit counts the size in KiB, and 0x7FFF defers to
    // the extended size, whose top bit is ignored: 65536 MiB.
    DeviceFields mib;  // 8192 MiB
    DeviceFields kib;
    kib.size = 0x8000 | 512;  // 512 KiB
    DeviceFields extended;
    extended.size = 0x7FFF;
    extended.extended_size = 0x80000000 | 65536;  // 64 GiB; the top bit is reserved
    DeviceFields unknown;
    // 0xFFFF (unknown) and 0 (empty) add nothing, and a 28-byte device is too short to hold the
    // extended size, so it is skipped too.
    unknown.size = 0xFFFF;
    DeviceFields empty;
    empty.size = 0;
    DeviceFields short_extended = extended;
    short_extended.length = 28;
    const auto table_of = [](std::initializer_list<DeviceFields> devices) {
        SmbiosTableBuilder t;
        // The array structure leads, given the number of devices that follow.
        t.add(testing::memory_array(0x1000, static_cast<std::uint16_t>(devices.size())));
        for (const auto& d : devices) t.add(testing::memory_device(d));
        return t;
    };
    // A type-17 structure of length 14 with size 0x1000 at offsets 12–13, followed by 'X' and no
    // double zero, so its strings never end.
    const std::vector<std::uint8_t> unterminated{17, 14, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 'X'};
    struct Case {
        const char* what;
        SmbiosTableBuilder table;
        std::optional<std::uint64_t> kib;
    };
    const Case cases[] = {
        {"the fixture laptop", zorvan::testing::dmi_laptop_table(), 16ull * 1024 * 1024},
        {"every size form", table_of({mib, kib, extended, unknown, empty, short_extended}),
         8192ull * 1024 + 512 + 65536ull * 1024},
        {"nothing installed", table_of({empty, unknown}), std::nullopt},
        {"a device whose strings have no end is not counted", SmbiosTableBuilder(table_of({mib})).raw(unterminated),
         8192ull * 1024},
        {"a device after a cut structure is not seen",
         SmbiosTableBuilder(table_of({mib}))
             .raw(std::vector<std::uint8_t>{17, 200, 0, 0})
             .add(testing::memory_device(mib)),
         8192ull * 1024},
    };
    for (const auto& c : cases) {
        SysTree tree;
        tree.bytes(kDmi, c.table.table());
        const SysRoot root(tree.root());
        LinuxFirmware firmware(root);
        LinuxMemory memory(root, firmware);
        std::uint64_t total = 0;
        // The call succeeds exactly when a total is expected.
        EXPECT_EQ(memory.get_physically_installed_system_memory(&total), c.kib.has_value()) << c.what;
        if (c.kib) {
            EXPECT_EQ(total, *c.kib) << c.what;
        }
    }
}

// The dmi-laptop fixture has 8 threads in 4 cores, with core k pairing CPUs k and k + 4; group 0
// alone gives the same count as all groups.
TEST(LinuxProcessor, SmtLaptopHasFourCoresOfTwoThreads) {
    LinuxPlatform machine(zorvan::testing::committed_sys_root("dmi-laptop"));
    Platform p = machine.platform();
    EXPECT_EQ(p.processor.get_active_processor_count(kAllProcessorGroups), 8u);
    EXPECT_EQ(p.processor.get_active_processor_count(0), 8u);
    std::uint32_t length = 0;
    EXPECT_FALSE(p.processor.get_logical_processor_information_ex(kRelationProcessorCore, {}, &length));
    // Four core records of 48 bytes each.
    ASSERT_EQ(length, 4u * 48);
    std::vector<std::uint8_t> records(length);
    ASSERT_TRUE(p.processor.get_logical_processor_information_ex(kRelationProcessorCore, records, &length));
    for (std::uint32_t core = 0; core < 4; ++core) {
        const std::uint8_t* r = records.data() + core * 48;
        EXPECT_EQ(r[8], kLtpPcSmt);
        std::uint64_t mask = 0;
        std::memcpy(&mask, r + 32, 8);
        EXPECT_EQ(mask, (1ull << core) | (1ull << (core + 4))) << core;
    }
}

// Without the online list, the count is taken from the cpuN folders under the root; cpufreq and
// cpuidle are not counted, giving 3.
TEST(LinuxProcessor, CountWithoutTheOnlineListComesFromTheRootNotThisMachine) {
    SysTree tree;
    for (const char* cpu : {"cpu0", "cpu1", "cpu2"})
        tree.folder(std::string("/sys/devices/system/cpu/") + cpu + "/topology");
    tree.folder("/sys/devices/system/cpu/cpufreq").folder("/sys/devices/system/cpu/cpuidle");
    const SysRoot root(tree.root());
    LinuxProcessor processor(root);
    EXPECT_EQ(processor.get_active_processor_count(kAllProcessorGroups), 3u);

    SysTree bare;
    const SysRoot nothing(bare.root());
    LinuxProcessor unknown(nothing);
    // The error is cleared first, so the invalid-parameter error must come from this call.
    set_last_error(0);
    EXPECT_EQ(unknown.get_active_processor_count(kAllProcessorGroups), 0u);
    EXPECT_EQ(get_last_error(), kErrorInvalidParameter);
    std::uint32_t length = 0;
    (void)unknown.get_logical_processor_information_ex(kRelationProcessorCore, {}, &length);
    EXPECT_EQ(length, 0u);  // no records: the scanner takes the cores as unknown
}

}  // namespace
}  // namespace zorvan::win::linux_backend
