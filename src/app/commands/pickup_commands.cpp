#include "app/commands/pickup_commands.hpp"

#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "app/upload/failures.hpp"
#include "app/upload/problem_report.hpp"
#include "base/json_writer.hpp"
#include "base/record_writer.hpp"
#include "base/runtime.hpp"
#include "scanner/collector.hpp"
#include "scanner/model/report_json.hpp"
#include "server_api/proxy_sources.hpp"
#include "server_api/server_address.hpp"
#include "server_api/verifications.hpp"

namespace zorvan::app {

namespace {

// The pickup check the state holds, taken by reference; the state's lock is released at once.
base::Result<std::shared_ptr<PickupCheck>, CommandFailure> current_pickup(AppState& state) {
    auto guard = lock_state(state.pickup);
    if (!guard) return base::make_err(std::move(guard).error());
    std::shared_ptr<PickupCheck> check = *guard.value();
    if (!check) return base::make_err(CommandFailure{"server", std::string(kNoPickupCheckText), std::nullopt});
    return check;
}

// The outcome's verdict text for the log line; "?" for anything else.
std::string verdict_of(const nlohmann::json& result) {
    if (result.is_object()) {
        const auto it = result.find("verdict");
        if (it != result.end() && it->is_string()) return it->get<std::string>();
    }
    return "?";
}

}  // namespace

base::Result<std::string, CommandFailure> check_pair(const AppHandle& app, const std::string& code) {
    using base::make_err;
    win::Platform& platform = app.platform();
    AppState& state = app.state();
    std::string digits = api::ascii_digits(code);
    std::string base_text = api::server_base_url(platform.environment);
    append_log(state, "pickup check: pairing via " + redact_url_credentials(base_text));
    std::vector<std::string> proxies;
    if (auto proxy = api::system_proxy_url(platform.user_proxy)) proxies.push_back(std::move(*proxy));

    auto task = base::Runtime::global()
                    .spawn_blocking([&platform, base = std::move(base_text), proxies = std::move(proxies),
                                     digits = std::move(digits)]() mutable {
                        return api::run_api_verification_create(platform.environment, std::move(base),
                                                                std::move(proxies), std::move(digits));
                    })
                    .wait();
    if (!task) return make_err(task_failure(std::move(task).error()));
    auto paired = std::move(task).value();
    if (!paired) {
        // A pairing failure is the buyer's code or the network: never a problem report.
        append_log(state, "pickup check: pairing failed: " + api::summarize_api_error(paired.error()));
        return make_err(failure_of(paired.error()));
    }
    api::Routed<api::PairedCheck> routed = std::move(paired).value();
    append_log(state, "pickup check: paired " + routed.answer.verification_id + " with " +
                          routed.answer.certificate.public_id);
    std::string answer = base::json_text(routed.answer.certificate);
    auto check = std::make_shared<PickupCheck>(std::move(routed.client), std::move(routed.answer));
    {
        auto guard = lock_state(state.pickup);
        if (!guard) return make_err(std::move(guard).error());
        *guard.value() = std::move(check);
    }
    return answer;
}

base::Result<std::string, std::string> check_scan(const AppHandle& app) {
    using base::make_err;
    win::Platform& platform = app.platform();
    AppState& state = app.state();
    std::shared_ptr<PickupCheck> check;
    {
        auto guard = lock_state_text(state.pickup);
        if (!guard) return make_err(std::move(guard).error());
        check = *guard.value();
    }
    if (!check) return make_err(std::string(kNoPickupCheckText));
    std::vector<scanner::DriveSmart> drives = lock_and_clone(state);
    auto scanned = base::Runtime::global()
                       .spawn_blocking([&platform, id = check->paired.verification_id, nonce = check->paired.nonce,
                                        drives = std::move(drives)]() mutable {
                           return scanner::run_scan_blocking(platform, std::move(id), std::move(nonce),
                                                             std::move(drives));
                       })
                       .wait();
    if (!scanned) return make_err(std::move(scanned).error());
    const scanner::ScanReport report = std::move(scanned).value();
    {
        // Kept in the check taken above, even if a new pairing replaced it meanwhile.
        auto guard = lock_state_text(check->report);
        if (!guard) return make_err(std::move(guard).error());
        *guard.value() = report;
    }
    return scanner::write_report_json(report);
}

base::Result<std::string, CommandFailure> check_submit(const AppHandle& app) {
    using base::make_err;
    AppState& state = app.state();
    auto taken = current_pickup(state);
    if (!taken) return make_err(std::move(taken).error());
    std::shared_ptr<PickupCheck> check = std::move(taken).value();
    std::optional<scanner::ScanReport> report;
    {
        auto guard = lock_state(check->report);
        if (!guard) return make_err(std::move(guard).error());
        report = *guard.value();
    }
    if (!report) return make_err(CommandFailure{"server", std::string(kNoPickupScanText), std::nullopt});

    auto task = base::Runtime::global()
                    .spawn_blocking([report_copy = *report, share = check]() mutable {
                        auto outcome = api::upload_verification_scan(share->client, share->paired, report_copy);
                        share.reset();
                        return outcome;
                    })
                    .wait();
    if (!task) return make_err(task_failure(std::move(task).error()));
    auto outcome = std::move(task).value();
    if (outcome) {
        append_log(state, "pickup check: verdict " + verdict_of(outcome.value()));
        return base::write_value(outcome.value());
    }
    const api::ApiError error = std::move(outcome).error();
    append_log(state, "pickup check: upload failed: " + api::summarize_api_error(error));
    CommandFailure failure = failure_of(error);
    if (calls_for_problem_report(failure)) {
        if (!report_goes_with_problem_report(error)) report.reset();
        failure.report = send_problem_report(app, "check", error, nullptr, report);
    }
    return make_err(std::move(failure));
}

void register_pickup_commands(CommandTable& table) {
    table.add("check_pair", CommandMode::Task, [](Invocation& call) -> Answer {
        auto code = call.text_arg("code");
        if (!code.ok()) return base::make_err(code.error());
        auto answer = check_pair(call.app(), code.value());
        if (!answer) return base::make_err(reject_failure(std::move(answer).error()));
        return std::move(answer).value();
    });
    table.add("check_scan", CommandMode::Task, [](Invocation& call) -> Answer {
        auto answer = check_scan(call.app());
        if (!answer) return base::make_err(reject_text(answer.error()));
        return std::move(answer).value();
    });
    table.add("check_submit", CommandMode::Task, [](Invocation& call) -> Answer {
        auto answer = check_submit(call.app());
        if (!answer) return base::make_err(reject_failure(std::move(answer).error()));
        return std::move(answer).value();
    });
}

}  // namespace zorvan::app
