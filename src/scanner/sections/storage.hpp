#pragma once
// The storage section of the scan report, and the storage probe that runs it only to learn
// whether some drive's health needs rights the process lacks.
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// Physical drives 0 to kDriveNumbers - 1 are tried.
inline constexpr std::uint32_t kDriveNumbers = 32;

struct StorageScan {
    std::vector<DriveInfo> drives;  // at most kMaxDrives entries
    bool locked = false;            // some drive's health needs rights the process lacks
    bool helper_used = false;       // some drive's health came from the elevated helper's records
};

// elevated: the process token's elevation; drives: the elevated helper's records (a copy).
StorageScan scan_storage(win::Platform& platform, bool include_raw, bool elevated,
                         const std::vector<DriveSmart>& drives);

// The storage probe: the section without raw data, with the token's elevation, for its locked
// flag alone.
bool probe_storage_locked(win::Platform& platform, const std::vector<DriveSmart>& drives);

}  // namespace zorvan::scanner
