/*
 * Builds the storage section by trying physical drive numbers 0 to kDriveNumbers - 1. Each drive
 * is opened for query and its properties are read. Unless it is skipped or on USB, its health is
 * then read with the process's own rights, or else taken from the elevated helper's records. A
 * missing drive number is passed over silently, while any other open or property failure becomes
 * an error entry. Two scan flags are set along the way: locked, when an unelevated process was
 * denied access or could not read health, and helper_used, when a helper record filled in.
 */
#include "scanner/sections/storage.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/text.hpp"
#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"
#include "scanner/storage/drive_health.hpp"
#include "scanner/storage/drive_properties.hpp"
#include "scanner/storage/storage_query.hpp"
#include "scanner/windows/elevation.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kGeometrySize = 256;  // DISK_GEOMETRY_EX and room for what follows it

// The number of the disk that holds the system volume; none on any failure.
std::optional<std::uint32_t> system_disk_number(win::Platform& platform) {
    // Falls back to "C:" when the variable is absent or is not valid UTF-16. The opened path is
    // then a volume path such as "\\.\C:".
    std::string drive = "C:";
    if (const auto value = platform.environment.get_variable(u"SystemDrive")) {
        if (auto text = base::from_utf16_strict(*value)) drive = std::move(*text);
    }
    // A failed open leaves the system disk unknown, so no entry is marked as the system disk.
    const win::Handle volume = open_for_query(platform.files, "\\\\.\\" + drive);
    if (volume == win::kInvalidHandle) return std::nullopt;
    std::array<std::uint8_t, win::storage_device_number::kSize> reply{};
    std::uint32_t returned = 0;
    std::optional<std::uint32_t> number;
    // A number is produced only when the device-number request succeeds; otherwise the nullopt set
    // above is returned.
    if (platform.files.device_io_control(volume, win::kIoctlStorageGetDeviceNumber, {}, reply, &returned)) {
        number = win::le_u32(reply, win::storage_device_number::kDeviceNumberAt);
    }
    (void)platform.files.close_handle(volume);  // a failed close changes nothing here
    // The handle is closed before returning on both the success and the failure path.
    return number;
}

// A failed geometry request and a reported size of 0 both give no capacity, so an entry never
// shows a capacity of zero.
std::optional<std::uint64_t> capacity_bytes(win::Files& files, win::Handle drive) {
    std::array<std::uint8_t, kGeometrySize> reply{};
    std::uint32_t returned = 0;
    if (!files.device_io_control(drive, win::kIoctlDiskGetDriveGeometryEx, {}, reply, &returned)) return std::nullopt;
    const std::uint64_t size = win::le_u64(reply, win::disk_geometry_ex::kDiskSizeAt);
    return size != 0 ? std::optional(size) : std::nullopt;
}

// Only the status and the reason are set; model, serial and every other field keep their defaults.
DriveInfo error_entry(std::string_view text) {
    DriveInfo entry;
    entry.status = ProbeStatus::Error;
    entry.reason = make_reason(text);
    return entry;
}

// The helper's record for drive n: the first with that number whose serial is the drive's
// (both absent, or both present and equal byte for byte).
const DriveSmart* helper_record(const std::vector<DriveSmart>& records, std::uint32_t n,
                                const std::optional<std::string>& serial) {
    for (const auto& record : records) {
        // Matching on the serial as well as the number means that a record for a different drive
        // at the same number is not used.
        if (record.drive == n && record.serial == serial) return &record;
    }
    return nullptr;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) {
        // The separator goes only between texts: {"a", "b"} gives "a; b", and an empty list gives
        // "".
        if (!out.empty()) out += "; ";
        out += text;
    }
    return out;
}

// The listed drive's entry: capacity, then health (own read, else the helper's record).
DriveInfo drive_entry(win::Files& files, const std::string& path, win::Handle drive, std::uint32_t n,
                      const DriveProperties& properties, bool include_raw, bool elevated,
                      const std::vector<DriveSmart>& records, StorageScan& scan) {
    DriveInfo entry;
    // The status stays Ok even when health cannot be read; that failure is carried in the reason
    // alone.
    entry.status = ProbeStatus::Ok;
    entry.model = properties.model;
    entry.serial = properties.serial;
    entry.firmware = properties.firmware;
    entry.bus = properties.bus;
    entry.media_type = properties.media_type;
    // Capacity is read before the USB return, so USB drives still show their size.
    entry.capacity_bytes = capacity_bytes(files, drive);
    entry.removable = properties.removable;

    // USB bridges rarely pass health commands through: nothing is asked of them.
    if (properties.bus == DriveBus::Usb) return entry;

    std::vector<std::uint8_t> raw;
    // The drive's own read comes first, and the helper's record is consulted only when it fails.
    // Either source replaces the descriptor's bus with its own.
    auto health = read_drive_smart(files, path, drive, properties);
    if (health) {
        entry.smart = std::move(health->smart);
        entry.bus = health->bus;
        raw = std::move(health->raw);
    } else if (const DriveSmart* record = helper_record(records, n, properties.serial)) {
        entry.smart = record->smart;
        entry.bus = record->bus;
        raw = record->raw;
        scan.helper_used = true;
    } else {
        // With elevated false and failures {"x", "y"}, the reason is "SMART unavailable (not
        // running as administrator): x; y". The locked flag is set only when the process is not
        // elevated.
        entry.reason = make_reason(std::string("SMART unavailable") +
                                   (elevated ? "" : " (not running as administrator)") + ": " + joined(health.error()));
        if (!elevated) scan.locked = true;
    }
    // When neither source gave health, raw is still empty here, and that empty vector is what gets
    // encoded.
    if (include_raw) entry.raw_smart = base::encode_raw_base64(raw, kRawSmartCap);
    return entry;
}

}  // namespace

StorageScan scan_storage(win::Platform& platform, bool include_raw, bool elevated,
                         const std::vector<DriveSmart>& drives) {
    StorageScan scan;
    // The system disk is looked up once, before the loop, and compared with each drive number.
    const auto system_disk = system_disk_number(platform);
    win::Files& files = platform.files;
    for (std::uint32_t n = 0; n < kDriveNumbers; ++n) {
        const std::string path = "\\\\.\\PhysicalDrive" + std::to_string(n);
        const win::Handle drive = open_for_query(files, path);
        if (drive == win::kInvalidHandle) {
            const std::uint32_t code = win::get_last_error();
            // The loop continues instead of stopping, so a gap in the numbering does not hide
            // drives at higher numbers.
            if (code == win::kErrorFileNotFound || code == win::kErrorPathNotFound) continue;
            scan.drives.push_back(error_entry(win32_error_text("open " + path, code)));
            // A drive the process may not even open is one whose health it cannot read.
            if (code == win::kErrorAccessDenied && !elevated) scan.locked = true;
            continue;
        }
        // A SkipDrive outcome matches neither branch, so virtual and Storage Spaces disks get no
        // entry, though their handle is still closed.
        const PropertiesOutcome outcome = query_device_properties(files, drive);
        if (const auto* failed = std::get_if<PropertiesError>(&outcome)) {
            scan.drives.push_back(error_entry(failed->text));
            if (failed->code == win::kErrorAccessDenied && !elevated) scan.locked = true;
        } else if (const auto* properties = std::get_if<DriveProperties>(&outcome)) {
            DriveInfo entry = drive_entry(files, path, drive, n, *properties, include_raw, elevated, drives, scan);
            // When the lookup failed, the nullopt compares unequal to every n, so no entry is
            // marked as the system disk.
            entry.is_system_disk = system_disk == n;
            scan.drives.push_back(std::move(entry));
        }
        (void)files.close_handle(drive);  // a failed close changes nothing here
    }
    // The list is cut after the loop, so locked and helper_used can reflect drives that were
    // dropped here.
    if (scan.drives.size() > kMaxDrives) scan.drives.resize(kMaxDrives);
    return scan;
}

bool probe_storage_locked(win::Platform& platform, const std::vector<DriveSmart>& drives) {
    const bool elevated = is_process_elevated(platform.token);
    // Raw data is left out, and only the locked flag is kept from the scan.
    return scan_storage(platform, false, elevated, drives).locked;
}

}  // namespace zorvan::scanner
