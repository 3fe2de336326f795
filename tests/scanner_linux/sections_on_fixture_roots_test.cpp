// The adapters, built-in panel and battery sections on the Linux backend, reading fixture roots
// of machines this one is not: what the report says of each.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/sections/battery.hpp"
#include "scanner/sections/display.hpp"
#include "scanner/sections/gpus.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::scanner {
namespace {

using win::linux_backend::LinuxPlatform;
using zorvan::testing::committed_sys_root;
using zorvan::testing::SysTree;

struct Sections {
    std::vector<GpuInfo> gpus;
    DisplayInfo display;
    BatteryInfo battery;
};

Sections scan(const std::filesystem::path& root, bool include_raw = false) {
    LinuxPlatform machine(root);
    auto platform = machine.platform();
    Sections s{collect_gpus(platform), collect_display(platform, include_raw), collect_battery(platform)};
    EXPECT_EQ(machine.open_handles(), "");
    return s;
}

TEST(SectionsOnFixtureRoots, LaptopWithAnEmbeddedPanelTwoAdaptersAndABattery) {
    const auto s = scan(committed_sys_root("laptop-edp"), true);
    ASSERT_EQ(s.gpus.size(), 2u);
    EXPECT_EQ(s.gpus[0].name, "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]");
    EXPECT_EQ(s.gpus[0].kind, GpuKind::Integrated);
    EXPECT_EQ(s.gpus[0].driver_version, "6.1.0-28-amd64");
    EXPECT_EQ(s.gpus[1].pci_vendor_id, "10DE");
    EXPECT_EQ(s.gpus[1].pci_device_id, "25A2");
    EXPECT_EQ(s.gpus[1].kind, GpuKind::Dedicated);
    EXPECT_EQ(s.gpus[1].driver_version, "535.183.01");
    EXPECT_FALSE(s.gpus[1].vram_bytes);

    // The panel keeps its 165 Hz mode in a DisplayID block.
    EXPECT_EQ(s.display.status, ProbeStatus::Ok);
    EXPECT_FALSE(s.display.reason);
    EXPECT_EQ(s.display.width, 2560u);
    EXPECT_EQ(s.display.height, 1600u);
    EXPECT_EQ(s.display.refresh_hz, 165u);
    EXPECT_EQ(s.display.panel_manufacturer, "BOE");
    EXPECT_EQ(s.display.panel_id, "NE160QDM-NY1");
    ASSERT_TRUE(s.display.raw_edid);
    LinuxPlatform machine(committed_sys_root("laptop-edp"));
    EXPECT_EQ(s.display.raw_edid,
              base::encode_base64(machine.root.read_bytes("/sys/class/drm/card0-eDP-1/edid", 65536).value()));

    EXPECT_EQ(s.battery.status, ProbeStatus::Ok);
    EXPECT_FALSE(s.battery.reason);  // the mouse's battery is not one of the machine's
    EXPECT_EQ(s.battery.present, true);
    EXPECT_EQ(s.battery.design_mwh, 57000u);
    EXPECT_EQ(s.battery.full_charge_mwh, 48000u);
    EXPECT_EQ(s.battery.cycle_count, 120u);
    EXPECT_EQ(s.battery.chemistry, "LION");
    EXPECT_EQ(s.battery.manufacturer, "SMP");
    EXPECT_EQ(s.battery.device_name, "DELL 5YHR4");
    EXPECT_EQ(s.battery.serial, "2F1A");
}

TEST(SectionsOnFixtureRoots, LaptopWithItsLidClosedAndABatteryInCharge) {
    const auto s = scan(committed_sys_root("laptop-charge"));
    ASSERT_EQ(s.gpus.size(), 1u);
    EXPECT_EQ(s.gpus[0].kind, GpuKind::Integrated);  // "vega" in the database's name
    EXPECT_EQ(s.gpus[0].vram_bytes, 536870912u);

    // The external monitor is driven, the panel only connected: found in the full list.
    EXPECT_EQ(s.display.status, ProbeStatus::Ok);
    EXPECT_EQ(s.display.width, 1920u);
    EXPECT_EQ(s.display.height, 1200u);
    EXPECT_EQ(s.display.refresh_hz, 165u);
    EXPECT_EQ(s.display.panel_id, "B140UAN05.1");

    // 4,000 and 3,800 mAh at 15.44 V.
    EXPECT_EQ(s.battery.status, ProbeStatus::Ok);
    EXPECT_EQ(s.battery.design_mwh, 61760u);
    EXPECT_EQ(s.battery.full_charge_mwh, 58672u);
    EXPECT_EQ(s.battery.chemistry, "LiP");
    EXPECT_FALSE(s.battery.serial);  // "0000"
}

TEST(SectionsOnFixtureRoots, DesktopWithoutBatteryOrPanel) {
    const auto s = scan(committed_sys_root("desktop"));
    ASSERT_EQ(s.gpus.size(), 1u);
    EXPECT_EQ(s.gpus[0].kind, GpuKind::Dedicated);
    EXPECT_EQ(s.display.status, ProbeStatus::Unavailable);
    EXPECT_EQ(s.display.reason, "no internal panel found");
    EXPECT_EQ(s.battery.status, ProbeStatus::Ok);
    EXPECT_EQ(s.battery.present, false);
    EXPECT_FALSE(s.battery.reason);
}

TEST(SectionsOnFixtureRoots, PanelWithoutEdidAndBatteryWithoutCapacities) {
    SysTree tree;
    const std::string card = "/sys/devices/pci0000:00/0000:00:02.0/drm/card0";
    tree.file(card + "/card0-eDP-1/status", "connected\n")
        .file(card + "/card0-eDP-1/enabled", "enabled\n")
        .file(card + "/card0-eDP-1/edid", "")
        .link("/sys/class/drm/card0-eDP-1", card + "/card0-eDP-1");
    const std::string bat = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0";
    tree.file(bat + "/type", "Battery\n").file(bat + "/present", "1\n").file(bat + "/capacity", "80\n");
    tree.link("/sys/class/power_supply/BAT0", bat);
    const auto s = scan(tree.root());
    // No EDID and, without a device node, no mode.
    EXPECT_EQ(s.display.status, ProbeStatus::Error);
    EXPECT_EQ(s.display.reason, "EDID not found in registry");
    // Neither energy nor charge: the battery reports relative capacity only.
    EXPECT_EQ(s.battery.status, ProbeStatus::Error);
    EXPECT_EQ(s.battery.reason, "battery reports relative capacity, not mWh");

    // An empty slot: no pack, and the power status reports no battery.
    tree.file(bat + "/present", "0\n");
    const auto empty = scan(tree.root());
    EXPECT_EQ(empty.battery.status, ProbeStatus::Ok);
    EXPECT_EQ(empty.battery.present, false);
}

}  // namespace
}  // namespace zorvan::scanner
