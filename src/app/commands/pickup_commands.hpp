#pragma once
// The pickup check, the buyer's side of a certificate: pair with it by the buyer's code, scan
// the machine for the pairing, upload that scan and relay the server's verdict. The pairing
// and the last scan live in the state's `pickup` between the calls.
#include <string>

#include "app/app_handle.hpp"
#include "app/state/command_failure.hpp"
#include "app/dispatch/command_table.hpp"
#include "base/result.hpp"

namespace zorvan::app {

inline constexpr std::string_view kNoPickupCheckText = "no pickup check paired";
inline constexpr std::string_view kNoPickupScanText = "no pickup scan";

// The certificate {"publicId","model","testedAt"} as JSON text, or the failure.
base::Result<std::string, CommandFailure> check_pair(const AppHandle& app, const std::string& code);

// The pickup scan report as JSON text (also kept for check_submit), or a failure text.
base::Result<std::string, std::string> check_scan(const AppHandle& app);

// The server's outcome value as JSON text (keys in byte order), or the failure.
base::Result<std::string, CommandFailure> check_submit(const AppHandle& app);

// check_pair, check_scan and check_submit, each as a task.
void register_pickup_commands(CommandTable& table);

}  // namespace zorvan::app
