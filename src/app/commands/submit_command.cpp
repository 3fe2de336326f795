#include "app/commands/command_registry.hpp"
#include "app/state/app_state.hpp"
#include "app/upload/upload_step.hpp"

namespace zorvan::app {

void register_submit_command(CommandTable& table) {
    table.add("submit", CommandMode::Task, [](Invocation& call) -> Answer {
        RunningSends::Guard running(call.state().sends);
        auto result = upload_report(call.app(), call.state(), &running);
        if (!result) {
            const CommandFailure& failure = result.error();
            running.failed(failure.kind + ": " + failure.detail);
            return base::make_err(reject_failure(std::move(result).error()));
        }
        if (const auto& not_kept = result.value().history_error) running.not_recorded(*not_kept);
        return write_submit_result(result.value());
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
