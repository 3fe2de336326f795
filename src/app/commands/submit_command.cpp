#include "app/commands/command_registry.hpp"
#include "app/state/app_state.hpp"
#include "app/steps/blocking_step.hpp"
#include "app/upload/upload_step.hpp"

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace zorvan::app {

namespace {
// How long a page loaded again waits for a send still running: longer than any send takes.
constexpr std::chrono::milliseconds kSendOutcomeWait{std::chrono::minutes(15)};

// A send answered as not confirmed may have been settled since (`check_send`): a page loaded
// again is given the settled answer, not the first one.
std::string as_settled(AppState& state, const SendOutcome& outcome) {
    if (!outcome.ok) return outcome.answer;
    const auto answer = nlohmann::json::parse(outcome.answer, nullptr, false);
    if (!answer.is_object() || answer.value("unconfirmed", false) != true) return outcome.answer;
    const auto id = answer.find("sessionId");
    if (id == answer.end() || !id->is_string()) return outcome.answer;
    const auto settled = settled_send(state, id->get<std::string>());
    return settled ? write_submit_result(*settled) : outcome.answer;
}
}  // namespace

void register_submit_command(CommandTable& table) {
    table.add("submit", CommandMode::Task, [](Invocation& call) -> Answer {
        RunningSends::Guard running(call.state().sends);
        auto result = upload_report(call.app(), call.state(), &running);
        if (!result) {
            const CommandFailure& failure = result.error();
            running.failed(failure.kind + ": " + failure.detail);
            running.answered({false, failure_to_value(failure).dump()});
            return base::make_err(reject_failure(std::move(result).error()));
        }
        if (const auto& not_kept = result.value().history_error) running.not_recorded(*not_kept);
        std::string answer = write_submit_result(result.value());
        running.answered({true, answer});
        return answer;
    });
    // For a page loaded again: {"running": bool, "outcome": null or {"ok": bool, "answer": ...}},
    // the last send outcome no page showed. With {"wait": true} it first waits for a running send.
    table.add("send_outcome", CommandMode::Task, [](Invocation& call) -> Answer {
        auto wait = call.value_arg("wait");
        if (!wait) return base::make_err(std::move(wait).error());
        if (!wait.value().is_boolean()) return base::make_err(reject_text("`wait` must be true or false"));
        RunningSends& sends = call.state().sends;
        if (wait.value().get<bool>()) {
            auto waited = run_blocking_step([&sends] {
                sends.wait_for_running(kSendOutcomeWait);
                return 0;
            });
            if (!waited) return base::make_err(reject_failure(std::move(waited).error()));
        }
        const RunningSends::Unshown unshown = sends.unshown();
        std::string out = std::string("{\"running\":") + (unshown.running ? "true" : "false") + ",\"outcome\":";
        if (unshown.outcome) {
            out += std::string("{\"ok\":") + (unshown.outcome->ok ? "true" : "false") +
                   ",\"answer\":" + as_settled(call.state(), *unshown.outcome) + "}";
        } else {
            out += "null";
        }
        return out + "}";
    });
    // The page showed the send outcomes it was given: the end no longer tells of them.
    table.add("send_shown", CommandMode::Inline, [](Invocation& call) -> Answer {
        call.state().sends.outcomes_shown();
        return null_json();
    });
    // Asks the server again about a send whose upload got no answer: {"sessionId": "..."}.
    table.add("check_send", CommandMode::Task, [](Invocation& call) -> Answer {
        auto session_id = call.text_arg("sessionId");
        if (!session_id) return base::make_err(std::move(session_id).error());
        auto result = check_unconfirmed_send(call.app(), call.state(), session_id.value());
        if (!result) return base::make_err(reject_failure(std::move(result).error()));
        return write_submit_result(result.value());
    });
}

}  // namespace zorvan::app
