/*
 * Runs a looked-up command either on the calling thread or as a runtime task, and answers its
 * responder with the body's result or a panic text.
 */
#include "app/dispatch/dispatcher.hpp"

#include "base/runtime.hpp"

namespace zorvan::app {

void run_command(const CommandSpec& spec, const std::shared_ptr<AppHandle>& app, Call& call) {
    Answer answer = base::make_err(Rejection{});
    try {
        // The Invocation is built inside the try, so a throw while building it is also answered as
        // a panic.
        Invocation invocation(app, call.command, call.arguments, call.window);
        answer = spec.body(invocation);
    } catch (...) {
        const auto message = base::current_panic_message();
        const std::string text = "command " + spec.name + " panicked" + (message ? " with message " + *message : "");
        answer = base::make_err(reject_text(text));
    }
    if (answer.ok()) {
        call.responder.resolve(std::move(answer.value()));
    } else {
        call.responder.reject(std::move(answer.error().json));
    }
}

bool Dispatcher::invoke_handler(Call& call) const {
    const CommandSpec* spec = table_->find(call.command);
    if (!spec) return false;
    if (spec->mode == CommandMode::Inline) {
        run_command(*spec, app_, call);
        return true;
    }
    // The task owns the call and keeps the table and the handle alive; nothing is kept here.
    auto owned = std::make_shared<Call>(std::move(call));
    // spec points into the captured table, so it stays valid while the task waits to run.
    base::Runtime::global().spawn([table = table_, app = app_, spec, owned] { run_command(*spec, app, *owned); });
    return true;
}

}  // namespace zorvan::app
