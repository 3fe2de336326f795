#pragma once
// The command dispatcher: the one command handler the host holds. It looks the call's name up
// in the command table, runs inline commands on the delivering thread and moves task commands
// whole onto the runtime's task workers, and answers every call it takes exactly once.
//
// A host wires it up once and then hands in each call of the page:
//
//     auto dispatcher = std::make_shared<Dispatcher>(build_command_table(), app);
//     CallHandler handler = [dispatcher](Call& c) { return dispatcher->invoke_handler(c); };
//     deliver_call(handler, Call{name, args, window, Responder(sink)});
#include <memory>

#include "app/app_handle.hpp"
#include "app/dispatch/call.hpp"
#include "app/dispatch/command_table.hpp"

namespace zorvan::app {

class Dispatcher {
public:
    Dispatcher(std::shared_ptr<const CommandTable> table, std::shared_ptr<AppHandle> app)
        : table_(std::move(table)), app_(std::move(app)) {}

    // True when the name is a known command: the call is taken and will be answered (inline:
    // before this returns; task: when the task ends). False for an unknown name: the call is
    // left untouched for the host's not-found answer.
    bool invoke_handler(Call& call) const;

private:
    std::shared_ptr<const CommandTable> table_;
    std::shared_ptr<AppHandle> app_;
};

// Runs one command body and answers the call with its outcome. A body that throws answers
// "command {name} panicked with message {msg}" (or without message); locks it held are left
// poisoned by their guards.
void run_command(const CommandSpec& spec, const std::shared_ptr<AppHandle>& app, Call& call);

}  // namespace zorvan::app
