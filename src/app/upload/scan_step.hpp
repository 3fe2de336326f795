#pragma once
// The scans of the commands, each made with the drive records the elevated helper left in the
// state: the one that goes to the server (for the server's session or pairing id and nonce, raw
// data included) and the preview the page shows (a fresh id, the nonce "preview", no raw data).
#include <string>

#include "app/app_handle.hpp"
#include "base/runtime.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::app {

// Runs the scan on the blocking pool and waits for it; the failure is the runtime's text.
base::TaskResult<scanner::ScanReport> scan_for_upload(const AppHandle& app, std::string session_id, std::string nonce);

// The preview scan with a new version-4 id, on the blocking pool; the failure is the runtime's
// text, or the random source's when no id can be made.
base::TaskResult<scanner::ScanReport> scan_for_preview(const AppHandle& app);

}  // namespace zorvan::app
