// The storage section on the Linux backend over fixture roots of two machines: the drives as
// Windows would list them, from sysfs alone (no device node exists in a fixture, so every
// health read fails as it does for a process without rights to the drives).
#include <gtest/gtest.h>

#include "platform/linux/linux_platform.hpp"
#include "platform/linux/physical_drives.hpp"
#include "scanner/sections/storage.hpp"
#include "support/disk_trees.hpp"
#include "support/process_variable.hpp"

namespace zorvan::scanner {
namespace {

using win::linux_backend::LinuxPlatform;
using win::linux_backend::LinuxProviders;

StorageScan scan_tree(const testing::SysTree& tree, bool elevated) {
    LinuxProviders providers;
    providers.devices.push_back(std::make_unique<win::linux_backend::PhysicalDrives>());
    LinuxPlatform machine(tree.root(), std::move(providers));
    auto p = machine.platform();
    StorageScan out = scan_storage(p, true, elevated, {});
    EXPECT_EQ(machine.open_handles(), "");
    return out;
}

TEST(StorageOnLinux, NvmeLaptop) {
    testing::SysTree tree;
    testing::nvme_laptop(tree);
    const StorageScan s = scan_tree(tree, false);
    ASSERT_EQ(s.drives.size(), 1u);  // loop, zram and device-mapper disks are no drives
    const DriveInfo& d = s.drives[0];
    EXPECT_EQ(d.status, ProbeStatus::Ok);
    EXPECT_EQ(d.model, "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(d.serial, "S5GXNF0R123456");
    EXPECT_EQ(d.firmware, "5B2QGXA7");
    EXPECT_EQ(d.bus, DriveBus::Nvme);
    EXPECT_EQ(d.media_type, MediaType::Ssd);
    EXPECT_EQ(d.capacity_bytes, 1953525168ull * 512);
    EXPECT_TRUE(d.is_system_disk);  // "/" is on device-mapper over its third partition
    EXPECT_FALSE(d.removable);
    EXPECT_EQ(d.smart, std::nullopt);
    EXPECT_EQ(d.reason,
              "SMART unavailable (not running as administrator): NVMe health log: Win32 error 5 (access denied)");
    EXPECT_TRUE(s.locked);
}

TEST(StorageOnLinux, ASystemDriveThatIsNotUtf8MeansDriveC) {
    struct Case {
        std::optional<std::string> bytes;
        bool system_disk;
    };
    // This machine's volume C is the one that holds "/"; a drive D is not known here.
    const Case cases[] = {{std::nullopt, true}, {"C:", true}, {"D:", false}, {"\xff", true}, {"D\xc3:", true}};
    for (const auto& c : cases) {
        zorvan::testing::ProcessVariable drive("SystemDrive", c.bytes);
        testing::SysTree tree;
        testing::nvme_laptop(tree);
        const StorageScan s = scan_tree(tree, false);
        ASSERT_EQ(s.drives.size(), 1u);
        EXPECT_EQ(s.drives[0].is_system_disk, c.system_disk) << c.bytes.value_or("(unset)");
    }
}

TEST(StorageOnLinux, SataDiskUsbStickAndDvd) {
    testing::SysTree tree;
    testing::sata_usb_machine(tree);
    const StorageScan s = scan_tree(tree, true);
    ASSERT_EQ(s.drives.size(), 2u);  // the DVD drive is no drive

    // Numbered by their place in /sys/devices: the USB controller (00:14.0) before the SATA
    // controller (00:17.0).
    const DriveInfo& stick = s.drives[0];
    EXPECT_EQ(stick.model, "SanDisk Extreme");
    EXPECT_EQ(stick.serial, "4C530001230512115084");
    EXPECT_EQ(stick.firmware, "1.00");
    EXPECT_EQ(stick.bus, DriveBus::Usb);
    EXPECT_EQ(stick.media_type, MediaType::Hdd);  // what the stick claims
    EXPECT_TRUE(stick.removable);
    EXPECT_FALSE(stick.is_system_disk);
    EXPECT_EQ(stick.reason, std::nullopt);
    EXPECT_EQ(stick.smart, std::nullopt);

    const DriveInfo& ssd = s.drives[1];
    EXPECT_EQ(ssd.model, "Samsung SSD 870 EVO 1TB");  // whole, from IDENTIFY
    EXPECT_EQ(ssd.serial, "S5Y1NX0T123456A");
    EXPECT_EQ(ssd.firmware, "SVT02B6Q");
    EXPECT_EQ(ssd.bus, DriveBus::Sata);
    EXPECT_EQ(ssd.media_type, MediaType::Ssd);
    EXPECT_EQ(ssd.capacity_bytes, 1953525168ull * 512);
    EXPECT_TRUE(ssd.is_system_disk);
    EXPECT_EQ(ssd.reason, "SMART unavailable: ATA SMART READ DATA: Win32 error 5 (access denied)");
    EXPECT_FALSE(s.locked);  // elevated
}

TEST(StorageOnLinux, SataModelFromScsiWhenIdentifyIsAnotherDrive) {
    testing::SysTree tree;
    testing::sata_usb_machine(tree);
    tree.file("/sys/devices/pci0000:00/0000:00:17.0/ata1/link1/dev1.0/ata_device/dev1.0/id",
              testing::ata_identify_text("WDC WD10EZEX-08WN4A0", "WD-WCC6Y0123456", "01.01A01"));
    const StorageScan s = scan_tree(tree, true);
    EXPECT_EQ(s.drives[1].model, "ATA Samsung SSD 870");
    EXPECT_EQ(s.drives[1].firmware, "2B6Q");
    EXPECT_EQ(s.drives[1].serial, "S5Y1NX0T123456A");  // from the unit serial number page
}

TEST(StorageOnLinux, NoDisksNoEntries) {
    testing::SysTree tree;
    tree.folder("/sys/block");
    const StorageScan s = scan_tree(tree, false);
    EXPECT_TRUE(s.drives.empty());
    EXPECT_FALSE(s.locked);
}

}  // namespace
}  // namespace zorvan::scanner
