#pragma once
// The elevated helper's drive reading: each physical drive whose health it can read becomes
// one record; a drive it cannot open, describe or read, a skipped drive and a USB drive leave
// no trace.
#include <cstdint>
#include <optional>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// Drive numbers from start up to, not including, end; start advances as drives are tried.
struct DriveRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The next drive of the range whose health was read, or none when the range is used up.
// Every handle it opens is closed before it returns.
std::optional<DriveSmart> next_drive_health(win::Files& files, DriveRange& range);

// Every record of the range, in ascending drive number.
AdminSmart read_drive_health(win::Files& files, DriveRange range);

}  // namespace zorvan::scanner
