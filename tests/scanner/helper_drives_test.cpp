// The helper's drive reading: only drives whose health it read, every handle closed.
#include "scanner/admin/helper_drives.hpp"

#include <gtest/gtest.h>

#include "scanner/admin/admin_document.hpp"
#include "scanner/fake_drives.hpp"
#include "scanner/sections/storage.hpp"

namespace zs = zorvan::scanner;
namespace win = zorvan::win;
using namespace zorvan::scanner::testing_drives;

// Drive 1 cannot be opened, drive 2 cannot be described, drive 3 is on a skipped bus, drive 4 is
// USB and drive 5 fails its ATA read. Only 0 and 31 yield records, and drive 32 lies past the end
// of the range.
TEST(HelperDrives, OnlyReadDrivesLeaveRecordsAndEveryHandleIsClosed) {
    win::fake::FakePlatform m;
    add_drive(m, 0, nvme_drive("NV-0"));
    m.files.add_device(drive_path(1)).open_error = win::kErrorAccessDenied;         // cannot open
    // The query fails with the error code 1117, so this drive has no descriptor at all.
    m.files.add_device(drive_path(2)).fail(win::kIoctlStorageQueryProperty, 1117);  // cannot describe
    ScriptedDrive spaces;
    spaces.descriptor = {"Microsoft", "Storage Space", std::nullopt, std::nullopt, win::kBusTypeSpaces};
    add_drive(m, 3, spaces);  // skipped
    ScriptedDrive usb = sata_drive("USB-1");
    // The script is a SATA one; only its bus type is changed to USB, so the bus alone is what
    // keeps the ATA request from being sent.
    usb.descriptor.bus_type = win::kBusTypeUsb;
    add_drive(m, 4, usb);  // never asked
    ScriptedDrive silent = sata_drive("SA-5");
    silent.ata_reply.reset();
    add_drive(m, 5, silent);  // read fails
    add_drive(m, 31, sata_drive("SA-31"));
    add_drive(m, 32, sata_drive("SA-32"));  // past the range

    zs::DriveRange range{0, zs::kDriveNumbers};
    // Each call yields the next drive it could read and moves range.start to one past that drive.
    // Repeated calls therefore resume the walk, silently skipping drives that fail in between,
    // until nullopt.
    auto first = zs::next_drive_health(m.files, range);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->drive, 0u);
    EXPECT_EQ(first->serial, "NV-0");
    EXPECT_EQ(first->bus, zs::DriveBus::Nvme);
    EXPECT_EQ(first->smart.power_on_hours, 1234u);
    // The raw field keeps all 512 bytes of the NVMe reply.
    EXPECT_EQ(first->raw.size(), 512u);
    EXPECT_EQ(range.start, 1u) << "the start moves past the drive it yielded";
    EXPECT_EQ(m.open_handles(), "");

    auto second = zs::next_drive_health(m.files, range);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->drive, 31u);
    EXPECT_EQ(second->bus, zs::DriveBus::Sata);
    EXPECT_EQ(second->smart.temperature_c, 31);
    EXPECT_FALSE(zs::next_drive_health(m.files, range).has_value());
    EXPECT_EQ(range.start, 32u);
    EXPECT_EQ(m.open_handles(), "") << "USB, failed reads and skipped drives close their handles too";
    for (const auto& io : m.files.ioctls()) {
        const bool usb = io.path == u"\\\\.\\PhysicalDrive4";
        EXPECT_FALSE(usb && io.code == win::kIoctlAtaPassThrough) << "the USB drive is never asked";
    }

    // The range is passed by value here, so read_drive_health walks it from 0 in one call and
    // gathers both records in drive order.
    const auto document = zs::read_drive_health(m.files, {0, zs::kDriveNumbers});
    ASSERT_EQ(document.drives.size(), 2u);
    EXPECT_EQ(document.drives[1].serial, "SA-31");
    EXPECT_EQ(m.open_handles(), "");
}

TEST(HelperDrives, NoReadableDriveGivesTheEmptyDocument) {
    win::fake::FakePlatform m;
    // With no drives at all, the writer still emits a drives array, just an empty one.
    EXPECT_EQ(zs::write_admin_smart(zs::read_drive_health(m.files, {0, zs::kDriveNumbers})), R"({"drives":[]})");
}
