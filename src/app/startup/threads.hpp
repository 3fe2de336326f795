#pragma once
// Threads with a stack size of their own, which std::thread cannot give.
#include <cstddef>
#include <functional>

namespace zorvan::app {

// Starts fn on a new detached thread; false when it cannot be started.
bool start_detached_thread(std::function<void()> fn, std::size_t stack_bytes);

// Runs fn on a new thread and waits for it; false when it could not be started.
bool run_on_thread(std::function<void()> fn, std::size_t stack_bytes);

}  // namespace zorvan::app
