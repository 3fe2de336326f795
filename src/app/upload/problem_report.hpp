#pragma once
// Sending a problem report from a failing command: built on the caller's worker from the
// state's log and the failure, sent on the blocking pool, its outcome logged. It never makes
// the caller fail: the caller gets the server's reference or nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/state/command_failure.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_error.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::app {

// Through the session's client when a session is given, else on a new direct client for the
// server address (no fallback). Logs "problem report sent: {ref}" or "problem report failed:
// {summary}"; a failed task logs nothing.
std::optional<std::string> send_problem_report(const AppHandle& app, std::string stage, const api::ApiError& error,
                                               std::shared_ptr<const api::UploadSession> session,
                                               const std::optional<scanner::ScanReport>& report);

// A server step of a command that failed, as the command's failure: logs
// "{log_prefix}{summary}", and sends a problem report when the failure calls for one, with the
// scan (none: nullptr) unless the server refused it for its size.
CommandFailure failed_server_step(const AppHandle& app, std::string_view log_prefix, std::string stage,
                                  const api::ApiError& error, std::shared_ptr<const api::UploadSession> session,
                                  const scanner::ScanReport* report);

}  // namespace zorvan::app
