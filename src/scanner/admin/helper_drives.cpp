#include "scanner/admin/helper_drives.hpp"

#include <string>
#include <variant>

#include "scanner/storage/drive_health.hpp"
#include "scanner/storage/drive_properties.hpp"
#include "scanner/storage/storage_query.hpp"

namespace zorvan::scanner {

namespace {

// Drive n's record, or none; the caller closes the handle.
std::optional<DriveSmart> read_one(win::Files& files, const std::string& path, win::Handle drive, std::uint32_t n) {
    const PropertiesOutcome outcome = query_device_properties(files, drive);
    const auto* properties = std::get_if<DriveProperties>(&outcome);
    // USB bridges rarely pass health commands through: nothing is asked of them.
    if (properties == nullptr || properties->bus == DriveBus::Usb) return std::nullopt;
    auto health = read_drive_smart(files, path, drive, *properties);
    if (!health) return std::nullopt;  // the helper reports only what it read
    DriveSmart record;
    record.drive = n;
    record.serial = properties->serial;
    record.bus = health->bus;
    record.smart = std::move(health->smart);
    record.raw = std::move(health->raw);
    return record;
}

}  // namespace

std::optional<DriveSmart> next_drive_health(win::Files& files, DriveRange& range) {
    while (range.start < range.end) {
        const std::uint32_t n = range.start++;
        const std::string path = "\\\\.\\PhysicalDrive" + std::to_string(n);
        const win::Handle drive = open_for_query(files, path);
        if (drive == win::kInvalidHandle) continue;
        auto record = read_one(files, path, drive, n);
        (void)files.close_handle(drive);  // a failed close changes nothing here
        if (record) return record;
    }
    return std::nullopt;
}

AdminSmart read_drive_health(win::Files& files, DriveRange range) {
    AdminSmart document;
    while (auto record = next_drive_health(files, range)) document.drives.push_back(std::move(*record));
    return document;
}

}  // namespace zorvan::scanner
