/*
 * Registers the three pickup check steps as tasks, which the page calls in order: check_pair, then
 * check_scan, then check_submit. Pairing and submit failures are CommandFailure values turned into
 * rejections by reject_failure, while the scan fails with plain text through reject_text.
 */
#include "app/commands/command_registry.hpp"
#include "app/upload/pickup_steps.hpp"
#include "base/json_writer.hpp"
#include "base/record_writer.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::app {

void register_pickup_commands(CommandTable& table) {
    table.add("check_pair", CommandMode::Task, [](Invocation& call) -> Answer {
        auto code = call.text_arg("code");
        if (!code.ok()) return base::make_err(code.error());
        // A missing or non-text code is answered with the argument's own error before any pairing
        // work starts.
        auto certificate = pair_pickup_check(call.app(), code.value());
        if (!certificate) return base::make_err(reject_failure(std::move(certificate).error()));
        return base::json_text(certificate.value());
    });
    table.add("check_scan", CommandMode::Task, [](Invocation& call) -> Answer {
        auto report = scan_pickup_check(call.app());
        if (!report) return base::make_err(reject_text(report.error()));
        return scanner::write_report_json(report.value());
    });
    table.add("check_submit", CommandMode::Task, [](Invocation& call) -> Answer {
        auto outcome = submit_pickup_check(call.app());
        if (!outcome) return base::make_err(reject_failure(std::move(outcome).error()));
        // The server's outcome is answered as written by write_value, not by json_text as the
        // other two are.
        return base::write_value(outcome.value());
    });
}

}  // namespace zorvan::app
