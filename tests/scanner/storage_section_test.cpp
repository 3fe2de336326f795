// The storage section over physical drives 0 to 31: which numbers leave entries, error
// entries, the system disk, capacity, health from the drive or from the helper's records, the
// two flags, and the 16-entry cut. Every handle is closed in every outcome.
#include <gtest/gtest.h>

#include "base/record_writer.hpp"
#include "base/text.hpp"
#include "scanner/fake_drives.hpp"
#include "scanner/model/report_fields.hpp"
#include "scanner/sections/storage.hpp"

namespace zorvan::scanner {
namespace {

using namespace testing_drives;

StorageScan scan(win::fake::FakePlatform& m, bool elevated, const std::vector<DriveSmart>& records = {},
                 bool include_raw = false) {
    // include_raw comes after elevated here but before it in scan_storage. open_handles() gives
    // empty text only when nothing is left open, so every scan also fails the test if a drive or
    // volume handle leaks.
    auto p = m.platform();
    StorageScan out = scan_storage(p, include_raw, elevated, records);
    EXPECT_EQ(m.open_handles(), "");
    return out;
}

// A helper record for drive n on SATA. Its power_on_hours of 999 and 512 raw bytes of 0xAB show
// that health came from the record rather than from the drive.
DriveSmart record(std::uint32_t n, std::optional<std::string> serial) {
    DriveSmart r;
    r.drive = n;
    r.serial = std::move(serial);
    r.bus = DriveBus::Sata;
    r.smart.power_on_hours = 999;
    r.raw = std::vector<std::uint8_t>(512, 0xAB);
    return r;
}

// A SATA drive whose own health read fails (the pass-through needs rights).
ScriptedDrive locked_sata(std::optional<std::string> serial = "SA-1") {
    ScriptedDrive d = sata_drive();
    d.descriptor.serial = std::move(serial);
    // Without an ATA reply, the pass-through read fails with access denied, error 5.
    d.ata_reply.reset();
    d.ata_error = win::kErrorAccessDenied;
    return d;
}

TEST(ScanStorage, ListedDrivesOnlyAndTheirFields) {
    win::fake::FakePlatform m;
    add_drive(m, 0, nvme_drive());
    add_drive(m, 1, sata_drive());
    // Runs elevated, so no failure below is put down to missing rights.
    const StorageScan s = scan(m, true);
    ASSERT_EQ(s.drives.size(), 2u);
    EXPECT_FALSE(s.locked);
    EXPECT_FALSE(s.helper_used);

    const DriveInfo& nvme = s.drives[0];
    EXPECT_EQ(nvme.status, ProbeStatus::Ok);
    EXPECT_EQ(nvme.reason, std::nullopt);
    EXPECT_EQ(nvme.model, "Fast 512");
    EXPECT_EQ(nvme.serial, "NV-1");
    EXPECT_EQ(nvme.firmware, "1.0");
    EXPECT_EQ(nvme.bus, DriveBus::Nvme);
    EXPECT_EQ(nvme.media_type, MediaType::Ssd);
    EXPECT_EQ(nvme.capacity_bytes, 512'110'190'592u);
    EXPECT_EQ(nvme.smart->power_on_hours, 1234u);
    // Raw health is kept only when include_raw is set.
    EXPECT_EQ(nvme.raw_smart, std::nullopt);  // no raw data asked for
    EXPECT_EQ(s.drives[1].bus, DriveBus::Sata);
    EXPECT_EQ(s.drives[1].smart->temperature_c, 31);

    // Every number was tried, each with access 0 and shared reading and writing.
    std::size_t tried = 0;
    // Only opens with access 0 are counted; opens made with any other access are left out.
    for (const auto& open : m.files.opens()) {
        if (base::from_utf16(open.path).starts_with("\\\\.\\PhysicalDrive") && open.access == 0) {
            EXPECT_EQ(open.share, 3u);
            EXPECT_EQ(open.disposition, win::kOpenExisting);
            EXPECT_EQ(open.flags, win::kFileAttributeNormal);
            ++tried;
        }
    }
    // 32 opens, one for each number 0 to 31, even though only drives 0 and 1 exist.
    EXPECT_EQ(tried, 32u);
}

TEST(ScanStorage, RawHealthWhenAskedFor) {
    win::fake::FakePlatform m;
    add_drive(m, 0, sata_drive());
    const StorageScan s = scan(m, true, {}, true);
    const auto raw = s.drives[0].raw_smart;
    ASSERT_TRUE(raw);
    // 512 bytes make 171 groups of 3 bytes, rounded up, and each group becomes 4 characters, 171 ×
    // 4 = 684.
    EXPECT_EQ(raw->size(), 684u);  // 512 bytes in base64
}

TEST(ScanStorage, ErrorEntriesForOpenAndDescriptorFailures) {
    win::fake::FakePlatform m;
    add_drive(m, 0, sata_drive());
    m.files.add_device(drive_path(3)).open_error = win::kErrorAccessDenied;
    m.files.add_device(drive_path(4)).open_error = win::kErrorPathNotFound;  // like 2: no trace
    m.files.add_device(drive_path(5)).open_error = win::kErrorNotReady;
    m.files.add_device(drive_path(6)).fail(win::kIoctlStorageQueryProperty, win::kErrorIoDevice);
    const StorageScan s = scan(m, true);
    // Entries are drive 0 plus numbers 3, 5 and 6. Path not found at 4 leaves no entry, as an
    // absent number does.
    ASSERT_EQ(s.drives.size(), 4u);
    EXPECT_EQ(s.drives[1].reason, "open \\\\.\\PhysicalDrive3: Win32 error 5 (access denied)");
    EXPECT_EQ(s.drives[2].reason, "open \\\\.\\PhysicalDrive5: Win32 error 21 (device not ready)");
    // A failed descriptor query names the property rather than the drive path.
    EXPECT_EQ(s.drives[3].reason, "StorageDeviceProperty: Win32 error 1117 (I/O device error)");
    // An error entry is written with status and reason first, then every other field null or at
    // its default.
    const std::string json = base::json_text(s.drives[1]);
    EXPECT_EQ(
        json,
        R"j({"status":"error","reason":"open \\\\.\\PhysicalDrive3: Win32 error 5 (access denied)","model":null,)j"
        R"j("serial":null,"firmware":null,"bus":"other","mediaType":"unknown","capacityBytes":null,)j"
        R"j("isSystemDisk":false,"removable":false,"smart":null,"rawSmart":null})j");
    EXPECT_FALSE(s.locked);  // elevated: an error entry changes neither flag
    EXPECT_FALSE(s.helper_used);
}

TEST(ScanStorage, UnlistedAndUsbDrives) {
    win::fake::FakePlatform m;
    ScriptedDrive spaces;
    // Storage Spaces and file-backed virtual disks leave no entry; only the USB drive is listed.
    spaces.descriptor = {"Microsoft", "Storage Space", std::nullopt, std::nullopt, win::kBusTypeSpaces};
    ScriptedDrive vhd = spaces;
    vhd.descriptor.bus_type = win::kBusTypeFileBackedVirtual;
    ScriptedDrive usb;
    usb.descriptor = {"SanDisk", "Extreme", "1.00", "USB-1", win::kBusTypeUsb, true};
    // With no seek-penalty answer, the media type stays Unknown.
    usb.seek_penalty.reset();
    add_drive(m, 0, spaces);
    add_drive(m, 1, vhd);
    add_drive(m, 2, usb);
    // Runs without elevation. The USB drive gets no health read, so it has no reason and does not
    // set locked.
    const StorageScan s = scan(m, false);
    ASSERT_EQ(s.drives.size(), 1u);
    const DriveInfo& d = s.drives[0];
    EXPECT_EQ(d.bus, DriveBus::Usb);
    EXPECT_EQ(d.media_type, MediaType::Unknown);
    EXPECT_TRUE(d.removable);
    EXPECT_EQ(d.smart, std::nullopt);
    EXPECT_EQ(d.reason, std::nullopt);
    EXPECT_FALSE(s.locked);
    for (const auto& io : m.files.ioctls()) EXPECT_NE(io.code, win::kIoctlAtaPassThrough);  // never asked
}

TEST(ScanStorage, HealthReasonWithAndWithoutElevation) {
    for (const bool elevated : {false, true}) {
        win::fake::FakePlatform m;
        add_drive(m, 0, locked_sata());
        const StorageScan s = scan(m, elevated);
        ASSERT_EQ(s.drives.size(), 1u);
        EXPECT_EQ(s.drives[0].status, ProbeStatus::Ok);
        // Status stays Ok because the drive's other fields were read. The reason adds the
        // administrator note only when not elevated.
        EXPECT_EQ(s.drives[0].reason, std::string("SMART unavailable") +
                                          (elevated ? "" : " (not running as administrator)") +
                                          ": ATA SMART READ DATA: Win32 error 5 (access denied)");
        EXPECT_EQ(s.drives[0].bus, DriveBus::Sata);
        EXPECT_EQ(s.drives[0].smart, std::nullopt);
        // locked is set when a health read fails without elevation and no record covers the drive.
        EXPECT_EQ(s.locked, !elevated);
    }
}

TEST(ScanStorage, HelperRecordMatchedByNumberAndSerial) {
    struct Case {
        const char* name;
        std::optional<std::string> drive_serial;
        std::vector<DriveSmart> records;
        bool used;
    };
    // A record applies only when its drive number matches and its serial equals the drive's
    // exactly, case included. Two absent serials count as equal.
    const Case cases[] = {
        {"same number and serial", "SA-1", {record(1, "SA-2"), record(0, "SA-1")}, true},
        {"other serial", "SA-1", {record(0, "SA-2")}, false},
        {"other number", "SA-1", {record(1, "SA-1")}, false},
        {"serial differs in case", "SA-1", {record(0, "sa-1")}, false},
        {"record has a serial, the drive none", std::nullopt, {record(0, "SA-1")}, false},
        {"neither has a serial", std::nullopt, {record(0, std::nullopt)}, true},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform m;
        add_drive(m, 0, locked_sata(c.drive_serial));
        // include_raw is set so that a matched record's raw bytes show up as rawSmart.
        const StorageScan s = scan(m, false, c.records, true);
        ASSERT_EQ(s.drives.size(), 1u) << c.name;
        const DriveInfo& d = s.drives[0];
        EXPECT_EQ(s.helper_used, c.used) << c.name;
        EXPECT_EQ(s.locked, !c.used) << c.name;
        if (c.used) {
            EXPECT_EQ(d.reason, std::nullopt) << c.name;
            EXPECT_EQ(d.smart->power_on_hours, 999u) << c.name;
            // The record's raw bytes are encoded under the kRawSmartCap limit.
            EXPECT_EQ(d.raw_smart, base::encode_raw_base64(std::vector<std::uint8_t>(512, 0xAB), kRawSmartCap))
                << c.name;
        } else {
            EXPECT_NE(d.reason, std::nullopt) << c.name;
            EXPECT_EQ(d.raw_smart, std::nullopt) << c.name;
        }
    }
}

TEST(ScanStorage, HelperRecordGivesItsBus) {
    win::fake::FakePlatform m;
    ScriptedDrive other = locked_sata();
    other.descriptor.bus_type = win::kBusTypeRaid;
    add_drive(m, 0, other);
    DriveSmart r = record(0, "SA-1");
    r.bus = DriveBus::Nvme;
    const StorageScan s = scan(m, false, {r});
    // The drive's descriptor says RAID, but the matched record's bus is used.
    EXPECT_EQ(s.drives[0].bus, DriveBus::Nvme);
}

// locked and helper_used over drives whose own read works, is covered by a record, or is not,
// with and without elevation; denied opens and descriptors count toward locked only when the
// process is not elevated.
TEST(ScanStorage, FlagsInEveryCombination) {
    struct Case {
        const char* name;
        bool elevated;
        bool readable, covered, uncovered, denied_open, denied_descriptor, other_error;
        bool locked, helper_used;
    };
    // Drive numbers: 0 readable, 1 locked and covered by a record, 2 locked and uncovered, 3
    // denied open, 4 denied descriptor, 5 and 6 other errors. locked is true only without
    // elevation and with a drive that is uncovered or denied. helper_used is true whenever a
    // record covers a drive, elevated or not.
    const Case cases[] = {
        {"all readable", false, true, false, false, false, false, false, false, false},
        {"covered by the helper", false, true, true, false, false, false, false, false, true},
        {"one uncovered", false, true, true, true, false, false, false, true, true},
        {"uncovered, elevated", true, false, false, true, false, false, false, false, false},
        {"covered, elevated", true, false, true, false, false, false, false, false, true},
        {"denied open", false, true, false, false, true, false, false, true, false},
        {"denied open, elevated", true, true, false, false, true, false, false, false, false},
        {"denied descriptor", false, false, false, false, false, true, false, true, false},
        {"denied descriptor, elevated", true, false, false, false, false, true, false, false, false},
        {"other error entries", false, true, true, false, false, false, true, false, true},
        {"nothing at all", false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform m;
        std::vector<DriveSmart> records;
        if (c.readable) add_drive(m, 0, sata_drive("R"));
        if (c.covered) {
            add_drive(m, 1, locked_sata("C"));
            records.push_back(record(1, "C"));
        }
        if (c.uncovered) add_drive(m, 2, locked_sata("U"));
        if (c.denied_open) m.files.add_device(drive_path(3)).open_error = win::kErrorAccessDenied;
        // 5 is access denied, passed as a plain number.
        if (c.denied_descriptor) m.files.add_device(drive_path(4)).fail(win::kIoctlStorageQueryProperty, 5);
        if (c.other_error) {
            m.files.add_device(drive_path(5)).open_error = win::kErrorNotReady;
            m.files.add_device(drive_path(6)).fail(win::kIoctlStorageQueryProperty, win::kErrorIoDevice);
        }
        const StorageScan s = scan(m, c.elevated, records);
        EXPECT_EQ(s.locked, c.locked) << c.name;
        EXPECT_EQ(s.helper_used, c.helper_used) << c.name;
    }
}

TEST(ScanStorage, SystemDiskFromTheSystemVolume) {
    struct Case {
        std::optional<std::u16string> variable;
        const char* volume;
    };
    const std::u16string broken{u'D', static_cast<char16_t>(0xD800), u':'};  // not valid Unicode
    // The system volume is taken from SystemDrive. When the variable is unset or is not valid
    // UTF-16, C: is used.
    for (const auto& c : {Case{std::nullopt, "\\\\.\\C:"}, Case{u"D:", "\\\\.\\D:"}, Case{broken, "\\\\.\\C:"}}) {
        win::fake::FakePlatform m;
        if (c.variable) m.environment.set_units("SystemDrive", *c.variable);
        // The volume's device-number reply points at drive 1, so only drive 1 is marked as the
        // system disk.
        m.files.add_device(c.volume).reply(win::kIoctlStorageGetDeviceNumber, testing::device_number_reply(1, 3));
        add_drive(m, 0, sata_drive("A"));
        add_drive(m, 1, sata_drive("B"));
        const StorageScan s = scan(m, true);
        ASSERT_EQ(s.drives.size(), 2u);
        EXPECT_FALSE(s.drives[0].is_system_disk) << c.volume;
        EXPECT_TRUE(s.drives[1].is_system_disk) << c.volume;
        const auto opens = m.files.opens();
        // The volume is opened before any drive, with access 0 and shared reading and writing.
        EXPECT_EQ(base::from_utf16(opens.front().path), c.volume);
        EXPECT_EQ(opens.front().access, 0u);
        EXPECT_EQ(opens.front().share, 3u);
    }

    // A volume that cannot tell its number marks no drive.
    win::fake::FakePlatform m;
    // The device-number query fails, so no drive can be matched.
    m.files.add_device("\\\\.\\C:").fail(win::kIoctlStorageGetDeviceNumber, win::kErrorInvalidFunction);
    add_drive(m, 0, sata_drive());
    EXPECT_FALSE(scan(m, true).drives[0].is_system_disk);
}

TEST(ScanStorage, CapacityOnlyWhenTheGeometryTellsIt) {
    win::fake::FakePlatform m;
    auto zero = sata_drive();
    // A reported size of 0 counts as unknown, not as an empty drive.
    zero.disk_size = 0;
    add_drive(m, 0, zero);
    // A failed geometry query leaves capacity absent but adds no reason; the entry stays otherwise
    // whole.
    add_drive(m, 1, sata_drive()).fail(win::kIoctlDiskGetDriveGeometryEx, win::kErrorNotReady);
    const StorageScan s = scan(m, true);
    EXPECT_EQ(s.drives[0].capacity_bytes, std::nullopt);
    EXPECT_EQ(s.drives[1].capacity_bytes, std::nullopt);
    EXPECT_EQ(s.drives[1].reason, std::nullopt);
    for (const auto& io : m.files.ioctls()) {
        if (io.code == win::kIoctlDiskGetDriveGeometryEx) {
            // Each geometry query passes a 256-byte output buffer.
            EXPECT_EQ(io.output_size, 256u);
        }
    }
}

TEST(ScanStorage, AtMostSixteenEntriesOfTheLowestNumbers) {
    win::fake::FakePlatform m;
    for (std::uint32_t n = 0; n < 20; ++n) {
        if (n == 2) {
            m.files.add_device(drive_path(n)).open_error = win::kErrorNotReady;  // error entries count too
        } else {
            add_drive(m, n, sata_drive("S" + std::to_string(n)));
        }
    }
    const StorageScan s = scan(m, true);
    // Drives 0 to 19 exist, and the cut keeps the entries for numbers 0 to 15. The error entry at
    // 2 takes one of the 16 places.
    ASSERT_EQ(s.drives.size(), 16u);
    EXPECT_EQ(s.drives[2].status, ProbeStatus::Error);
    // Every number from 0 has an entry, so entry 15 is drive 15.
    EXPECT_EQ(s.drives[15].serial, "S15");
}

TEST(StorageProbe, LockedFollowsTheTokenAndTheRecords) {
    struct Case {
        bool elevated;
        std::vector<DriveSmart> records;
        bool locked;
    };
    for (const auto& c : {Case{false, {}, true}, Case{true, {}, false}, Case{false, {record(0, "SA-1")}, false}}) {
        win::fake::FakePlatform m;
        // Elevation comes from the fake process token here rather than from an argument.
        m.token.elevation = c.elevated ? 1 : 0;
        add_drive(m, 0, locked_sata());
        auto p = m.platform();
        // probe_storage_locked reports locked when the process is not elevated and the locked
        // drive has no matching record.
        EXPECT_EQ(probe_storage_locked(p, c.records), c.locked);
        EXPECT_EQ(m.open_handles(), "");
    }
}

}  // namespace
}  // namespace zorvan::scanner
