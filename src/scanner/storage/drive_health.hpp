#pragma once
// Reads one physical drive's health with the process's own rights: the NVMe health log or the
// ATA SMART data, chosen by the drive's bus.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/storage/drive_properties.hpp"

namespace zorvan::scanner {

struct DriveHealth {
    Smart smart;
    std::vector<std::uint8_t> raw;  // the 512 bytes exactly as the drive returned them
    DriveBus bus = DriveBus::Other;
};

// The health, or one failure text per source tried, in the order tried.
using HealthRead = base::Result<DriveHealth, std::vector<std::string>>;

// path: the drive's "\\.\PhysicalDrive{n}"; drive: the caller's open handle of it, which the
// caller keeps. The drive is opened a second time for reading and writing, which the
// requests need; when that fails they go to the caller's handle.
[[nodiscard]] HealthRead read_drive_smart(win::Files& files, std::string_view path, win::Handle drive,
                                          const DriveProperties& properties);

}  // namespace zorvan::scanner
