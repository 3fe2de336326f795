#pragma once
// The storage section of the scan report.
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

struct StorageScan {
    std::vector<DriveInfo> drives;  // at most kMaxDrives entries
    bool locked = false;            // some drive's health needs rights the process lacks
    bool helper_used = false;       // some drive's health came from the elevated helper's records
};

// elevated: the process token's elevation; drives: the elevated helper's records (a copy).
StorageScan scan_storage(win::Platform& platform, bool include_raw, bool elevated,
                         const std::vector<DriveSmart>& drives);

}  // namespace zorvan::scanner
