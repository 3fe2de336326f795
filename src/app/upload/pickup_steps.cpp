/*
 * Carries the pickup check through its three steps: pairing stores a shared PickupCheck in the
 * state's `pickup` slot, scanning reads that check and keeps its report inside it, and submitting
 * uploads that kept report through the check's own client. Each step copies the shared pointer
 * under the state's lock and drops the lock before any blocking work, so the server call or the
 * scan runs without holding it. Submitting only works after a pairing and a scan of that pairing;
 * without them it fails with the no-check or no-scan text.
 */
#include "app/upload/pickup_steps.hpp"

#include <variant>

#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "app/steps/blocking_step.hpp"
#include "app/steps/failures.hpp"
#include "app/upload/problem_report.hpp"
#include "app/upload/scan_step.hpp"
#include "base/text.hpp"
#include "server_api/api_error.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::app {

namespace {

// The pickup check the state holds, taken by reference; the state's lock is released at once.
base::Result<std::shared_ptr<PickupCheck>, CommandFailure> current_pickup(AppState& state) {
    auto guard = lock_state(state.pickup);
    if (!guard) return base::make_err(std::move(guard).error());
    std::shared_ptr<PickupCheck> check = *guard.value();
    // Nothing paired yet gives a null check, which fails as kind "server" with the no-check text
    // and no problem report.
    if (!check) return base::make_err(CommandFailure{"server", std::string(kNoPickupCheckText), std::nullopt});
    return check;
}

// The outcome's verdict text for the log line; "?" for anything else.
std::string verdict_of(const nlohmann::json& result) {
    // Only an object with a string "verdict" gives its text; for example {"verdict": 3}, or an
    // array, logs "?".
    if (result.is_object()) {
        const auto it = result.find("verdict");
        if (it != result.end() && it->is_string()) return it->get<std::string>();
    }
    return "?";
}

// A check the server no longer has answers its upload with 404: its pairing ran out, or the
// server lost it (a restart between pairing and upload). Uploading again cannot help; a new code
// from the buyer's phone does, as for an expired check.
bool check_is_gone(const api::ApiError& error) {
    const auto* refusal = std::get_if<api::ApiError::Api>(&error.value);
    // Only a server refusal carries a status, so a network or other error is never taken for a
    // gone check.
    return refusal != nullptr && refusal->status == 404;
}

}  // namespace

base::Result<api::CheckedCertificate, CommandFailure> pair_pickup_check(const AppHandle& app, const std::string& code) {
    using base::make_err;
    win::Platform& platform = app.platform();
    AppState& state = app.state();
    std::string digits = api::ascii_digits(code);
    api::ConnectionRoutes routes = api::connection_routes(platform.environment, platform.user_proxy);
    append_log(state, "pickup check: pairing via " + base::escaped_for_log(api::redact_url_credentials(routes.base)));

    // The routes and digits are moved into the step, while `platform` is taken by reference; that
    // reference stays valid because run_blocking_step waits for the step before returning.
    auto task = run_blocking_step([&platform, routes = std::move(routes), digits = std::move(digits)]() mutable {
        return api::run_api_verification_create(platform.environment, std::move(routes.base), std::move(routes.proxies),
                                                std::move(digits));
    });
    // Two layers fail apart: `task` fails when the step panicked or never ran, and `paired` fails
    // when the server refused or could not be reached.
    if (!task) return make_err(std::move(task).error());
    auto paired = std::move(task).value();
    if (!paired) {
        // A pairing failure is the buyer's code or the network: never a problem report.
        append_log(state, "pickup check: pairing failed: " + api::summarize_api_error(paired.error()));
        return make_err(failure_of(paired.error()));
    }
    api::Routed<api::PairedCheck> routed = std::move(paired).value();
    append_log(state, "pickup check: paired " + base::escaped_for_log(routed.answer.verification_id) + " with " +
                          base::escaped_for_log(routed.answer.certificate.public_id));
    // Copied before `routed.answer` is moved into the new check, which would leave nothing to
    // return.
    api::CheckedCertificate certificate = routed.answer.certificate;
    auto check = std::make_shared<PickupCheck>(std::move(routed.client), std::move(routed.answer));
    {
        // Replacing the state's check drops the old one and any scan kept in it; a step still
        // holding the old pointer keeps that check alive until it ends.
        auto guard = lock_state(state.pickup);
        if (!guard) return make_err(std::move(guard).error());
        *guard.value() = std::move(check);
    }
    return certificate;
}

base::Result<scanner::ScanReport, std::string> scan_pickup_check(const AppHandle& app) {
    using base::make_err;
    AppState& state = app.state();
    std::shared_ptr<PickupCheck> check;
    {
        // The text form of the lock matches this step's string failure.
        auto guard = lock_state_text(state.pickup);
        if (!guard) return make_err(std::move(guard).error());
        check = *guard.value();
    }
    if (!check) return make_err(std::string(kNoPickupCheckText));
    // The scan runs with no lock held, so another step may pair again meanwhile.
    auto scanned = scan_for_upload(app, check->paired.verification_id, check->paired.nonce);
    if (!scanned) return make_err(std::move(scanned).error());
    scanner::ScanReport report = std::move(scanned).value();
    {
        // Kept in the check taken above, even if a new pairing replaced it meanwhile.
        auto guard = lock_state_text(check->report);
        if (!guard) return make_err(std::move(guard).error());
        *guard.value() = report;
    }
    return report;
}

base::Result<nlohmann::json, CommandFailure> submit_pickup_check(const AppHandle& app) {
    using base::make_err;
    AppState& state = app.state();
    auto taken = current_pickup(state);
    if (!taken) return make_err(std::move(taken).error());
    std::shared_ptr<PickupCheck> check = std::move(taken).value();
    std::optional<scanner::ScanReport> report;
    {
        // The report is copied under the check's own lock, so a scan finishing during the upload
        // cannot change what is sent.
        auto guard = lock_state(check->report);
        if (!guard) return make_err(std::move(guard).error());
        report = *guard.value();
    }
    if (!report) return make_err(CommandFailure{"server", std::string(kNoPickupScanText), std::nullopt});

    // `share` keeps the check, and its client, alive even if a new pairing replaces it; resetting
    // it right after the upload drops that reference on the blocking pool instead of when the step
    // is destroyed.
    auto task = run_blocking_step([report_copy = *report, share = check]() mutable {
        auto outcome = api::upload_verification_scan(share->client, share->paired, report_copy);
        share.reset();
        return outcome;
    });
    if (!task) return make_err(std::move(task).error());
    auto outcome = std::move(task).value();
    if (outcome) {
        append_log(state, "pickup check: verdict " + base::escaped_for_log(verdict_of(outcome.value())));
        return std::move(outcome).value();
    }
    // With no session, any problem report goes on a new direct client, and the kept scan goes with
    // it unless refused for size.
    CommandFailure failure =
        failed_server_step(app, "pickup check: upload failed: ", "check", outcome.error(), nullptr, &*report);
    // The problem report was already decided on the server's own kind; only then is a 404 shown as
    // Expired, so the page asks for a new code.
    if (check_is_gone(outcome.error())) failure.kind = api::failure_kind_name(api::FailureKind::Expired);
    return make_err(std::move(failure));
}

}  // namespace zorvan::app
