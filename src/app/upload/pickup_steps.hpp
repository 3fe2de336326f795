#pragma once
// The pickup check, the buyer's side of a certificate: pair with it by the buyer's code, scan
// the machine for the pairing, upload that scan and relay the server's verdict. The pairing
// and the last scan live in the state's `pickup` between the steps.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/state/command_failure.hpp"
#include "base/result.hpp"
#include "scanner/model/report.hpp"
#include "server_api/verifications.hpp"

namespace zorvan::app {

inline constexpr std::string_view kNoPickupCheckText = "no pickup check paired";
inline constexpr std::string_view kNoPickupScanText = "no pickup scan";

// Pairs by the code's ASCII digits through the connection fallback; the certificate found, or
// the failure (never with a problem report: a bad code or the network is the usual cause).
// A new pairing replaces the state's check, and with it any scan made before.
base::Result<api::CheckedCertificate, CommandFailure> pair_pickup_check(const AppHandle& app, const std::string& code);

// Scans the machine for the paired check and keeps the report in it; the failure is a text.
base::Result<scanner::ScanReport, std::string> scan_pickup_check(const AppHandle& app);

// Uploads the kept scan through the pairing's client; the server's outcome value as it came
// (keys in byte order when written), or the failure with a problem report where one is due.
base::Result<nlohmann::json, CommandFailure> submit_pickup_check(const AppHandle& app);

}  // namespace zorvan::app
