#pragma once
// One blocking step of a command (a server request, a scan), run from a task worker: the step
// goes to the runtime's blocking pool and the command waits for its result outside the task
// pool, whose place another worker takes meanwhile (base/runtime.hpp). A step that panicked,
// or never ran, fails the command: kind "server" with the runtime's text.
#include <type_traits>
#include <utility>

#include "app/state/command_failure.hpp"
#include "app/steps/failures.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"

namespace zorvan::app {

template <class Step>
base::Result<std::invoke_result_t<Step>, CommandFailure> run_blocking_step(Step step) {
    auto done = base::Runtime::global().spawn_blocking(std::move(step)).wait();
    if (!done) return base::make_err(task_failure(std::move(done).error()));
    return std::move(done).value();
}

}  // namespace zorvan::app
