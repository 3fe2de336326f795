/*
 * Turns a failed server step into the page's failure and, where its kind calls for one, a problem
 * report. failed_server_step logs the error summary, builds the CommandFailure, drops the scan if
 * the server refused it for size, and hands the rest to send_problem_report. The returned
 * reference becomes the failure's `report`. The report is built on the caller's worker from the
 * app version, build hash, elevation, stage, error, session id and a copy of the log, and is sent
 * as a blocking step.
 */
#include "app/upload/problem_report.hpp"

#include "app/state/app_state.hpp"
#include "app/state/log.hpp"
#include "app/steps/blocking_step.hpp"
#include "app/steps/failures.hpp"
#include "base/runtime.hpp"
#include "base/text.hpp"
#include "build_info.hpp"
#include "scanner/collector.hpp"
#include "scanner/windows/elevation.hpp"
#include "server_api/diagnostics.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::app {

std::optional<std::string> send_problem_report(const AppHandle& app, std::string stage, const api::ApiError& error,
                                               std::shared_ptr<const api::UploadSession> session,
                                               const std::optional<scanner::ScanReport>& report) {
    win::Platform& platform = app.platform();
    AppState& state = app.state();
    const bool elevated = scanner::is_process_elevated(platform.token);
    std::string log;
    // The log is copied whole, so its lock is not held while the report is built or sent.
    if (auto guard = state.log.lock_unpoisoned()) log = **guard;  // a poisoned log sends an empty one
    std::optional<std::string> session_id;
    // Without a session, the report carries no session id.
    if (session) session_id = session->created.session_id;
    api::DiagnosticReport built =
        api::build_diagnostic_report(kAppVersion, std::string(kBuildHash), elevated, std::move(stage), error,
                                     std::move(session_id), std::move(log), report ? &*report : nullptr);
    std::string base = api::server_base_url(platform.environment);

    auto sent = run_blocking_step([built = std::move(built), base = std::move(base), session]() mutable {
        return api::run_diagnostics_report(std::move(built), std::move(base), std::move(session));
    });
    if (!sent) return std::nullopt;  // a step that panicked has nothing to log
    auto outcome = std::move(sent).value();
    // A report the server did not take is only logged; the caller's failure is left without a
    // reference.
    if (!outcome) {
        append_log(state, "problem report failed: " + api::summarize_api_error(outcome.error()));
        return std::nullopt;
    }
    append_log(state, "problem report sent: " + base::escaped_for_log(outcome.value()));
    return std::move(outcome).value();
}

CommandFailure failed_server_step(const AppHandle& app, std::string_view log_prefix, std::string stage,
                                  const api::ApiError& error, std::shared_ptr<const api::UploadSession> session,
                                  const scanner::ScanReport* report) {
    append_log(app.state(), std::string(log_prefix) + api::summarize_api_error(error));
    CommandFailure failure = failure_of(error);
    // Kinds the user can fix, or network failures, return at once with the report still empty.
    if (!calls_for_problem_report(api::failure_meaning(error).kind)) return failure;
    std::optional<scanner::ScanReport> payload;
    // A scan refused as payload_too_large stays out, so the report carries only the failure and
    // the log.
    if (report != nullptr && report_goes_with_problem_report(error)) payload = *report;
    failure.report = send_problem_report(app, std::move(stage), error, std::move(session), payload);
    return failure;
}

}  // namespace zorvan::app
