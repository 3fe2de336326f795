#include "app/commands/command_registry.hpp"
#include "app/state/app_state.hpp"
#include "app/upload/upload_step.hpp"

namespace zorvan::app {

void register_submit_command(CommandTable& table) {
    table.add("submit", CommandMode::Task, [](Invocation& call) -> Answer {
        const RunningSends::Guard running(call.state().sends);
        auto result = upload_report(call.app(), call.state());
        if (!result) return base::make_err(reject_failure(std::move(result).error()));
        return write_submit_result(result.value());
    });
}

}  // namespace zorvan::app
