// Identity, memory and cpu read by the real sections from fixture roots through the Linux
// backend: a laptop with a firmware table (either entry point), one without, an SMT topology.
#include <gtest/gtest.h>

#include "builders/laptop_table.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/sections/cpu.hpp"
#include "scanner/sections/identity.hpp"
#include "scanner/sections/memory.hpp"
#include "scanner/windows/registry_value.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::scanner {
namespace {

using win::linux_backend::LinuxPlatform;
using zorvan::testing::committed_sys_root;
using zorvan::testing::SysTree;

// One gibibyte, 2^30 = 1073741824 bytes. Installed and per-module sizes are compared as whole
// multiples of it.
constexpr std::uint64_t kGiB = 1ull << 30;

TEST(FixtureSections, LaptopWithAFirmwareTable) {
    // LinuxPlatform reads files below the committed fixture root rather than the live root, so
    // every section handed this platform sees that laptop's firmware table and sysfs.
    LinuxPlatform machine(committed_sys_root("dmi-laptop"));
    auto platform = machine.platform();
    const SmbiosRead read = read_smbios_table(platform);
    // Identity and memory below both take this read. Stopping here when it fails keeps them from
    // being checked against a missing table, and the streamed error says why it failed.
    ASSERT_TRUE(read.ok()) << read.error();

    const IdentityInfo identity = collect_identity(platform, read, true);
    EXPECT_EQ(identity.status, ProbeStatus::Ok);
    EXPECT_EQ(identity.manufacturer, "LENOVO");
    EXPECT_EQ(identity.model, "Book 14 Gen 2");
    EXPECT_EQ(identity.smbios_uuid, "4C4C4544-0051-3510-8052-B4C04F4B4B32");  // SMBIOS 3.3 byte order
    EXPECT_EQ(identity.bios_serial, "PF2ABC7Q");
    EXPECT_EQ(identity.board_serial, "L1HF16S00AB");
    EXPECT_TRUE(identity.raw_smbios.has_value());

    const MemoryInfo memory = collect_memory(platform, read);
    EXPECT_EQ(memory.status, ProbeStatus::Ok);
    EXPECT_EQ(memory.reason, std::nullopt);
    EXPECT_EQ(memory.installed_bytes, 16 * kGiB);
    // The OS-visible size is given in KiB times 1024. 16084092 KiB stays below the 16 GiB
    // installed (16777216 KiB), so the two fields are expected to differ.
    EXPECT_EQ(memory.os_visible_bytes, 16084092ull * 1024);
    EXPECT_EQ(memory.slots_total, 2u);
    ASSERT_EQ(memory.modules.size(), 2u);
    EXPECT_EQ(memory.modules[0].slot, "ChannelA-DIMM0");
    EXPECT_EQ(memory.modules[0].bytes, 8 * kGiB);
    EXPECT_EQ(memory.modules[0].type, "DDR4");
    EXPECT_EQ(memory.modules[0].speed_mhz, 3200u);
    EXPECT_EQ(memory.modules[0].serial, "4F2A9C17");
    EXPECT_EQ(memory.modules[1].manufacturer, "SK Hynix");
    // A module without a serial gets nullopt in that field, not an empty string.
    EXPECT_EQ(memory.modules[1].serial, std::nullopt);

    // CPUID is this machine's own; the topology is the fixture's four cores of two threads.
    const CpuInfo cpu = collect_cpu(platform);
    EXPECT_EQ(cpu.status, ProbeStatus::Ok);
    EXPECT_EQ(cpu.cores, 4u);
    EXPECT_EQ(cpu.threads, 8u);
    // An empty string means no handle the sections opened through this platform is still open.
    EXPECT_EQ(machine.open_handles(), "");
}

TEST(FixtureSections, ThirtyTwoBitEntryPointGivesTheOlderUuidOrder) {
    // The laptop table is built in memory and paired with a 32-bit entry point, so the table bytes
    // and the entry point are the parts this case sets up.
    const auto table = zorvan::testing::dmi_laptop_table().table();
    SysTree tree;
    tree.bytes("/sys/firmware/dmi/tables/DMI", table)
        .bytes("/sys/firmware/dmi/tables/smbios_entry_point",
               zorvan::testing::entry_point_32(2, 5, static_cast<std::uint16_t>(table.size()), 7));
    LinuxPlatform machine(tree.root());
    auto platform = machine.platform();
    const SmbiosRead read = read_smbios_table(platform);
    ASSERT_TRUE(read.ok()) << read.error();
    // Bytes 1 and 2 of the read carry the 2 and 5 given to the entry point, so the table is read
    // as version 2.5.
    EXPECT_EQ((*read)[1], 2);
    EXPECT_EQ((*read)[2], 5);
    const IdentityInfo identity = collect_identity(platform, read, false);
    // Under version 2.5 the first three UUID fields keep the older order: 4C4C4544 becomes
    // 44454C4C, 0051 becomes 5100 and 3510 becomes 1035. The last two groups are unchanged.
    EXPECT_EQ(identity.smbios_uuid, "44454C4C-5100-1035-8052-B4C04F4B4B32");
    EXPECT_EQ(identity.model, "Book 14 Gen 2");
    EXPECT_EQ(collect_memory(platform, read).modules.size(), 2u);
}

TEST(FixtureSections, MachineWithoutFirmwareTable) {
    LinuxPlatform machine(committed_sys_root("small-laptop"));
    auto platform = machine.platform();
    const SmbiosRead read = read_smbios_table(platform);
    const IdentityInfo identity = collect_identity(platform, read, true);
    EXPECT_EQ(identity.status, ProbeStatus::Error);
    // The missing table is reported in the form of a Win32 error 2, "not found".
    EXPECT_EQ(identity.reason, "GetSystemFirmwareTable: Win32 error 2 (not found)");
    EXPECT_EQ(identity.raw_smbios, std::nullopt);

    const MemoryInfo memory = collect_memory(platform, read);
    // Memory stays Ok without the table. Only the installed size, slots and modules are lost, and
    // the reason names the failed read.
    EXPECT_EQ(memory.status, ProbeStatus::Ok);
    EXPECT_EQ(memory.reason, "modules unavailable: GetSystemFirmwareTable: Win32 error 2 (not found)");
    EXPECT_EQ(memory.os_visible_bytes, 8041204ull * 1024);
    EXPECT_EQ(memory.installed_bytes, std::nullopt);
    EXPECT_EQ(memory.slots_total, std::nullopt);
    EXPECT_TRUE(memory.modules.empty());

    const CpuInfo cpu = collect_cpu(platform);
    // The fixture's topology gives one core of two threads.
    EXPECT_EQ(cpu.cores, 1u);
    EXPECT_EQ(cpu.threads, 2u);
}

TEST(FixtureSections, ProcessorKeysFromCpuinfoAndBaseFrequency) {
    // The processor key the backend answers from cpuinfo. It is reused for both trees below.
    const char* key = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    {
        LinuxPlatform machine(committed_sys_root("dmi-laptop"));
        auto platform = machine.platform();
        EXPECT_EQ(read_registry_text(platform.registry, win::kHkeyLocalMachine, key, "ProcessorNameString"),
                  "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz");
        // The nominal clock, not the momentary 1190 MHz that /proc/cpuinfo shows.
        EXPECT_EQ(read_registry_value(platform.registry, win::kHkeyLocalMachine, key, "~MHz"),
                  (RegistryValue{RegistryValue::Dword{2800}}));
        EXPECT_EQ(read_registry_mhz(platform.registry), 2800u);
        // Index 7 answers with the same clock, since the dlaptop fixture's topology has eight
        // threads.
        EXPECT_EQ(read_registry_value(platform.registry, win::kHkeyLocalMachine,
                                      "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\7", "~MHz"),
                  (RegistryValue{RegistryValue::Dword{2800}}));
        // "8" is past the last thread, "00" is not the plain index 0, and "0\x" names a subkey
        // under an existing key. Each one has no value.
        for (const char* missing : {"8", "00", "0\\x"}) {
            EXPECT_EQ(
                read_registry_value(platform.registry, win::kHkeyLocalMachine,
                                    std::string("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\") + missing, "~MHz"),
                std::nullopt)
                << missing;
        }
        EXPECT_EQ(machine.open_handles(), "");
    }
    // Without cpufreq the clock /proc/cpuinfo shows is rounded; without cpuinfo there is no key.
    SysTree tree;
    tree.file("/proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2096.519\n\n");
    LinuxPlatform without_cpufreq(tree.root());
    auto platform = without_cpufreq.platform();
    // The cpu MHz line reads 2096.519, and the result 2097 shows it is rounded to nearest, not
    // truncated to 2096.
    EXPECT_EQ(read_registry_mhz(platform.registry), 2097u);
    EXPECT_EQ(read_registry_text(platform.registry, win::kHkeyLocalMachine, key, "ProcessorNameString"), "AMD EPYC");
    SysTree bare;
    // An empty root has no cpuinfo, so both the clock and the name are absent.
    LinuxPlatform without_cpuinfo(bare.root());
    auto none = without_cpuinfo.platform();
    EXPECT_EQ(read_registry_mhz(none.registry), std::nullopt);
    EXPECT_EQ(read_registry_text(none.registry, win::kHkeyLocalMachine, key, "ProcessorNameString"), std::nullopt);
}

}  // namespace
}  // namespace zorvan::scanner
