/*
 * Registers the two commands that act on the session the last submit stored. poll_status answers
 * the polled status as JSON, and submit_screen_test sends the page's test value and answers null.
 */
#include "app/commands/command_registry.hpp"
#include "app/publication/publication_steps.hpp"
#include "app/upload/screen_test_step.hpp"
#include "base/record_writer.hpp"

namespace zorvan::app {

void register_session_commands(CommandTable& table) {
    table.add("poll_status", CommandMode::Task, [](Invocation& call) -> Answer {
        auto polled = poll_status(call.app());
        if (!polled) return base::make_err(reject_text(polled.error()));
        return base::json_text(polled.value());
    });
    table.add("submit_screen_test", CommandMode::Task, [](Invocation& call) -> Answer {
        auto test = call.value_arg("test");
        // The test argument is read as a value, not text, and moved into the send; an argument
        // error is returned as it stands.
        if (!test.ok()) return base::make_err(test.error());
        auto sent = submit_screen_test(call.app(), std::move(test).value());
        if (!sent) return base::make_err(reject_failure(std::move(sent).error()));
        return null_json();
    });
}

}  // namespace zorvan::app
