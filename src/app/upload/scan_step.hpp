#pragma once
// The scan that goes to the server: made for the server's session (or pairing) id and nonce,
// raw data included, with the drive records the elevated helper left in the state.
#include <string>

#include "app/app_handle.hpp"
#include "base/runtime.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::app {

// Runs the scan on the blocking pool and waits for it; the failure is the runtime's text.
base::TaskResult<scanner::ScanReport> scan_for_upload(const AppHandle& app, std::string session_id,
                                                      std::string nonce);

}  // namespace zorvan::app
