// The graphics adapters section: the PCI id texts, the kind rules, and the device walk with its
// driver keys on the scripted platform.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/gpu_ids.hpp"
#include "scanner/sections/gpus.hpp"

namespace zorvan::scanner {
namespace {

TEST(ParsePciIds, ReadsBothTagsAfterThePrefix) {
    struct Case {
        const char* id;
        std::optional<PciIds> ids;
    } cases[] = {
        {"PCI\\VEN_10de&DEV_2520&SUBSYS_0A6F1028&REV_A1", PciIds{"10DE", "2520"}},
        {"pci\\ven_8086&dev_46a6", PciIds{"8086", "46A6"}},
        {"PCI\\DEV_1638&VEN_1002", PciIds{"1002", "1638"}},
        {"PCI\\VEN_10D&DEV_2520&VEN_10DE", std::nullopt},  // the first VEN_ has three digits
        {"PCI\\VEN_10DE&DEV_252", std::nullopt},           // cut short
        {"PCI\\VEN_10DE", std::nullopt},
        {"USB\\VID_17E9&PID_4307", std::nullopt},
        {"ROOT\\BasicDisplay", std::nullopt},
        {"PCI", std::nullopt},
        {"", std::nullopt},
        {"XPCI\\VEN_10DE&DEV_2520", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_pci_ids(c.id), c.ids) << c.id;
}

// Only the first match of the tag is looked at. The four characters after it are returned in their
// own case, or nullopt if any is not hex. For example, VEN_12G4&VEN_1234 fails on the G and does
// not go on to the second tag.
TEST(FindHexTag, OnlyTheFirstOccurrenceCounts) {
    EXPECT_EQ(find_hex_tag("VEN_abcD", "VEN_"), "abcD");
    EXPECT_EQ(find_hex_tag("VEN_12G4&VEN_1234", "VEN_"), std::nullopt);
    EXPECT_EQ(find_hex_tag("xxVEN_1234yy", "VEN_"), "1234");
    EXPECT_EQ(find_hex_tag("VEN_", "VEN_"), std::nullopt);
    EXPECT_EQ(find_hex_tag("nothing", "DEV_"), std::nullopt);
}

// 10DE is always dedicated. For 8086 the device id decides: 5690 and 56FF are dedicated but 568F
// and 5700 are integrated, and likewise E20B and E2FF against E300. For 1002 only words in the
// description decide, so no description, or one without a kind word, gives Unknown. Any other
// vendor is Unknown even with a kind word.
TEST(GpuKind, EveryVendorRow) {
    struct Case {
        const char* vendor;
        const char* device;
        std::optional<std::string> description;
        GpuKind kind;
    } cases[] = {
        {"10DE", "2520", std::nullopt, GpuKind::Dedicated},
        {"10DE", "0000", "NVIDIA anything", GpuKind::Dedicated},
        {"8086", "56A0", "Intel(R) Arc(TM) A770M", GpuKind::Dedicated},
        {"8086", "5690", std::nullopt, GpuKind::Dedicated},
        {"8086", "56FF", std::nullopt, GpuKind::Dedicated},
        {"8086", "E20B", std::nullopt, GpuKind::Dedicated},
        {"8086", "E2FF", std::nullopt, GpuKind::Dedicated},
        {"8086", "5700", std::nullopt, GpuKind::Integrated},
        {"8086", "568F", std::nullopt, GpuKind::Integrated},
        {"8086", "46A6", "Intel(R) Iris(R) Xe Graphics", GpuKind::Integrated},
        {"8086", "E300", std::nullopt, GpuKind::Integrated},
        {"1002", "1638", "AMD Radeon(TM) Graphics", GpuKind::Integrated},
        {"1002", "73DF", "AMD Radeon RX 6800M", GpuKind::Dedicated},
        {"1002", "73FF", "AMD Radeon RX6600", GpuKind::Unknown},
        {"1002", "73E3", "AMD Radeon Pro W6600M", GpuKind::Dedicated},
        {"1002", "6863", "AMD FirePro W9100", GpuKind::Dedicated},
        {"1002", "15DD", "Radeon Vega 8", GpuKind::Integrated},
        // The PCI id database's names, as the Linux build has them: an integrated Rembrandt
        // carries no kind word, a discrete Navi card does.
        {"1002", "1681", "Advanced Micro Devices, Inc. [AMD/ATI] Rembrandt [Radeon 680M]", GpuKind::Unknown},
        {"1002", "73DF",
         "Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 XT / 6800M/6850M XT]",
         GpuKind::Dedicated},
        {"1002", "0000", "Radeon RX-Vega graphics", GpuKind::Integrated},  // " rx " needs its spaces
        {"1002", "0000", "Radeon RX Vega graphics", GpuKind::Dedicated},   // the first word found decides
        {"1002", "0000", std::nullopt, GpuKind::Unknown},
        {"1002", "0000", "", GpuKind::Unknown},
        {"1AF4", "1050", "Virtio GPU with graphics", GpuKind::Unknown},
        {"10de", "2520", std::nullopt, GpuKind::Unknown},  // vendor compared exactly, upper-case
    };
    for (const auto& c : cases) {
        // gpu_kind takes the two id strings as a PciIds; the description is optional.
        EXPECT_EQ(gpu_kind({c.vendor, c.device}, c.description), c.kind)
            << c.vendor << " " << c.device << " " << c.description.value_or("(none)");
    }
}

// adapter appends the adapter's index to this key, so n = 1 gets its own subkey ending in \1.
constexpr const char* kDriverKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\";

// An adapter with a PCI id, a description and a driver key holding the given values.
win::fake::FakeDevNode adapter(win::fake::FakePlatform& fake, int n, std::string_view id,
                               std::optional<std::string_view> description = std::nullopt) {
    // The PCI id is listed before a class-code entry, so the section has to pick the PCI one out
    // of several hardware ids.
    win::fake::FakeDevNode node;
    node.multi_text(win::kSpdrpHardwareId, {std::string(id), "PCI\\CC_030000"});
    if (description) node.text(win::kSpdrpDeviceDesc, *description);
    node.driver_key = kDriverKey + std::to_string(n);
    // The key is created even when no value is set, so the section can open it and find no values.
    fake.registry.add_key(win::kHkeyLocalMachine, *node.driver_key);
    return node;
}

// Every collection in this file also checks that no handle is left open afterwards.
std::vector<GpuInfo> gpus_of(win::fake::FakePlatform& fake) {
    auto platform = fake.platform();
    auto gpus = collect_gpus(platform);
    EXPECT_EQ(fake.open_handles(), "");
    return gpus;
}

TEST(CollectGpus, AdaptersWithTheirDriverKeys) {
    win::fake::FakePlatform fake;
    // The leading and trailing spaces in the description and in DriverVersion are trimmed away in
    // the results.
    auto intel = adapter(fake, 0, "PCI\\VEN_8086&DEV_46A6&SUBSYS_0B041028&REV_0C", "  Intel(R) Iris(R) Xe Graphics ");
    // The eight bytes are little-endian: 0x80 in the fourth byte gives 0x80000000.
    fake.registry.set_value(win::kHkeyLocalMachine, *intel.driver_key, "HardwareInformation.qwMemorySize",
                            win::kRegQword, {0, 0, 0, 0x80, 0, 0, 0, 0});
    fake.registry.set_string(win::kHkeyLocalMachine, *intel.driver_key, "DriverVersion", " 31.0.101.4255 ");
    fake.setup.add_device(win::kGuidDevclassDisplay, intel);

    // This node has no PCI id, so it is left out: three devices give two entries.
    win::fake::FakeDevNode basic;  // the basic display driver's root device: no PCI id
    basic.text(win::kSpdrpHardwareId, "ROOT\\BasicDisplay");
    fake.setup.add_device(win::kGuidDevclassDisplay, basic);

    auto nvidia = adapter(fake, 1, "PCI\\VEN_10de&DEV_2520&SUBSYS_0A6F1028&REV_A1");
    // The registry key still exists, but the node no longer names it. Vram and version are
    // therefore absent, while the kind still comes from the id, and lower-case 10de is reported as
    // 10DE.
    nvidia.driver_key.reset();  // a key that cannot be opened
    fake.setup.add_device(win::kGuidDevclassDisplay, nvidia);

    const auto gpus = gpus_of(fake);
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(gpus[0].status, ProbeStatus::Ok);
    EXPECT_FALSE(gpus[0].reason);
    EXPECT_EQ(gpus[0].name, "Intel(R) Iris(R) Xe Graphics");
    EXPECT_EQ(gpus[0].kind, GpuKind::Integrated);
    EXPECT_EQ(gpus[0].pci_vendor_id, "8086");
    EXPECT_EQ(gpus[0].pci_device_id, "46A6");
    EXPECT_EQ(gpus[0].vram_bytes, 0x80000000u);
    EXPECT_EQ(gpus[0].driver_version, "31.0.101.4255");

    EXPECT_EQ(gpus[1].kind, GpuKind::Dedicated);
    EXPECT_EQ(gpus[1].pci_vendor_id, "10DE");
    EXPECT_FALSE(gpus[1].name);
    EXPECT_FALSE(gpus[1].vram_bytes);
    EXPECT_FALSE(gpus[1].driver_version);
}

// The qwMemorySize name is read first. A zero there ends the lookup. 4 or 8 bytes of any value
// type are read as a little-endian number. 6 bytes fall back to MemorySize. For example, binary
// 0,0,0,0x40 gives 0x40000000, and 0,0,0,0,2,0,0,0 gives 0x200000000.
TEST(CollectGpus, VideoMemoryKindsAndTheSecondName) {
    using V = std::pair<std::uint32_t, std::vector<std::uint8_t>>;
    const V dword0{win::kRegDword, {0, 0, 0, 0}};
    const V qword{win::kRegQword, {0, 0, 0, 0, 1, 0, 0, 0}};
    const V four_bytes{win::kRegBinary, {0, 0, 0, 0x40}};
    const V eight_bytes{win::kRegBinary, {0, 0, 0, 0, 2, 0, 0, 0}};
    const V six_bytes{win::kRegBinary, {1, 2, 3, 4, 5, 6}};
    const V text{win::kRegSz, {'4', 0, 0, 0}};
    const V dword{win::kRegDword, {0, 0, 0, 0x20}};
    struct Case {
        const char* label;
        std::optional<V> first;   // HardwareInformation.qwMemorySize
        std::optional<V> second;  // HardwareInformation.MemorySize
        std::optional<std::uint64_t> vram;
    } cases[] = {
        {"64-bit number", qword, dword, 0x100000000u},
        {"0 is unknown, and the second name is not read", dword0, dword, std::nullopt},
        {"4 bytes of the second name when the first is absent", std::nullopt, four_bytes, 0x40000000u},
        {"8 bytes", eight_bytes, std::nullopt, 0x200000000u},
        {"6 bytes are no size: the second name", six_bytes, dword, 0x20000000u},
        {"a text is no size", text, std::nullopt, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        auto node = adapter(fake, 0, "PCI\\VEN_1002&DEV_73DF", "AMD Radeon RX 6800M");
        if (c.first)
            fake.registry.set_value(win::kHkeyLocalMachine, *node.driver_key, "HardwareInformation.qwMemorySize",
                                    c.first->first, c.first->second);
        if (c.second)
            fake.registry.set_value(win::kHkeyLocalMachine, *node.driver_key, "HardwareInformation.MemorySize",
                                    c.second->first, c.second->second);
        // DriverVersion stored as a DWORD instead of text yields no driver version.
        fake.registry.set_dword(win::kHkeyLocalMachine, *node.driver_key, "DriverVersion", 31);  // a number: no version
        fake.setup.add_device(win::kGuidDevclassDisplay, node);
        const auto gpus = gpus_of(fake);
        ASSERT_EQ(gpus.size(), 1u) << c.label;
        EXPECT_EQ(gpus[0].vram_bytes, c.vram) << c.label;
        EXPECT_FALSE(gpus[0].driver_version) << c.label;
        // The kind comes from the description's RX and stays Dedicated whatever the memory values.
        EXPECT_EQ(gpus[0].kind, GpuKind::Dedicated);
    }
}

// %02X turns 0..8 into 2500..2508. Only the first eight adapters in enumeration order are kept, so
// 2508 is dropped and entry i has device id 250i.
TEST(CollectGpus, EightOfNineInEnumerationOrder) {
    win::fake::FakePlatform fake;
    for (int i = 0; i < 9; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "PCI\\VEN_10DE&DEV_25%02X", i);
        fake.setup.add_device(win::kGuidDevclassDisplay, adapter(fake, i, id));
    }
    const auto gpus = gpus_of(fake);
    ASSERT_EQ(gpus.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(gpus[i].pci_device_id, "250" + std::to_string(i));
}

// An empty class gives an empty list. A failed enumeration instead gives one Error entry that
// carries only the reason, with every other field unset.
TEST(CollectGpus, NoAdapterIsAnEmptyListAndAFailedListOneErrorEntry) {
    win::fake::FakePlatform none;
    EXPECT_TRUE(gpus_of(none).empty());

    win::fake::FakePlatform failing;
    failing.setup.fail_class(win::kGuidDevclassDisplay, win::kErrorAccessDenied);
    const auto gpus = gpus_of(failing);
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0].status, ProbeStatus::Error);
    EXPECT_EQ(gpus[0].reason, "SetupDiGetClassDevs(display) failed");
    EXPECT_EQ(gpus[0].kind, GpuKind::Unknown);
    EXPECT_FALSE(gpus[0].name);
    EXPECT_FALSE(gpus[0].pci_vendor_id);
    EXPECT_FALSE(gpus[0].pci_device_id);
    EXPECT_FALSE(gpus[0].vram_bytes);
    EXPECT_FALSE(gpus[0].driver_version);
}

}  // namespace
}  // namespace zorvan::scanner
