#pragma once
// The task runtime: a fixed set of task workers for command tasks and a blocking pool that
// grows on demand for steps that wait on the machine or the network. A task that throws does
// not take the process down; its awaiter gets the failure text instead:
//   "task {id} panicked with message {msg}", "task {id} panicked", "task {id} was cancelled".
//
// A task worker that waits for another task (a command awaiting its blocking step) does not
// keep its place in the task pool while it waits: it hands the place to a fresh worker, waits
// outside the pool, and once its own task is done it leaves if the pool is full again. So a
// server that never answers holds blocking threads, never the workers other commands need.
// Only so many wait outside at once; a worker that finds no room waits in its place, and the
// first such worker is handed over as soon as one outside returns: the returning worker takes
// its place and goes on with queued work, so no task stays queued while there is room.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "base/result.hpp"

namespace zorvan::base {

template <class T>
using TaskResult = Result<T, std::string>;

// The failure text for a task that threw the current exception (call inside a catch block).
std::string panic_text(std::uint64_t task_id);
// The message carried by the current exception, if it carries a text (call inside catch).
std::optional<std::string> current_panic_message();

std::string cancelled_text(std::uint64_t task_id);

// While alive on a worker of a pool that hands its places over (the task pool), that worker
// counts as outside the pool: a fresh worker takes its place when work is queued. With no room
// outside the worker keeps its place until a worker outside returns and takes it over. Elsewhere
// (the main thread, a blocking thread) it does nothing.
class WaitOutsidePool {
public:
    WaitOutsidePool();
    ~WaitOutsidePool();
    WaitOutsidePool(const WaitOutsidePool&) = delete;
    WaitOutsidePool& operator=(const WaitOutsidePool&) = delete;

    // Whether the worker counts as outside the pool now: at once, or since room freed and it was
    // the first waiting in its place. Which worker gets the room changes no count (each place is
    // as good as another), so only this shows the first-come order; callable from any thread.
    bool counted_outside() const;

private:
    std::shared_ptr<void> pool_;  // the pool this worker belongs to; none elsewhere
    bool outside_ = false;        // counted outside the pool, at once or once room freed (the pool's mutex)
};

// Handle of a spawned task: wait() blocks until it finished and gives its result or failure.
template <class T>
class Task {
public:
    Task(std::uint64_t id, std::future<TaskResult<T>> future) : id_(id), future_(std::move(future)) {}
    std::uint64_t id() const { return id_; }
    TaskResult<T> wait() {
        try {
            if (future_.valid() && future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                WaitOutsidePool outside;
                future_.wait();
            }
            return future_.get();
        } catch (const std::future_error&) {
            return make_err(cancelled_text(id_));
        }
    }

private:
    std::uint64_t id_;
    std::future<TaskResult<T>> future_;
};

class ThreadPool {
public:
    // min_threads start at once; up to max_threads are added while every thread is busy. Up to
    // max_handed_over threads at a time may wait outside the pool (WaitOutsidePool) with their
    // places taken by others, the next waiting in their places until room frees; 0: a thread
    // that waits keeps its place.
    ThreadPool(std::size_t min_threads, std::size_t max_threads, std::size_t max_handed_over = 0);
    ThreadPool(const ThreadPool&) = delete;
    void submit(std::function<void()> job);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

class Runtime {
public:
    // The process-wide runtime. Leaked on purpose: worker threads must never be joined by
    // static destruction at exit.
    static Runtime& global();

    // As many task workers may wait outside the task pool at once as the blocking pool has
    // threads: beyond that, their steps would only queue anyway.
    Runtime(std::size_t workers, std::size_t max_blocking);

    template <class F>
    auto spawn(F f) {
        return start(task_pool_, std::move(f));
    }
    template <class F>
    auto spawn_blocking(F f) {
        return start(blocking_pool_, std::move(f));
    }

private:
    template <class F>
    auto start(ThreadPool& pool, F f) {
        using R = std::invoke_result_t<F>;
        using T = std::conditional_t<std::is_void_v<R>, Unit, R>;
        const std::uint64_t id = next_id_++;
        auto promise = std::make_shared<std::promise<TaskResult<T>>>();
        Task<T> task(id, promise->get_future());
        pool.submit([id, promise, f = std::move(f)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    f();
                    promise->set_value(TaskResult<T>(Unit{}));
                } else {
                    promise->set_value(TaskResult<T>(f()));
                }
            } catch (...) {
                promise->set_value(TaskResult<T>(make_err(panic_text(id))));
            }
        });
        return task;
    }

    std::atomic<std::uint64_t> next_id_{1};
    ThreadPool task_pool_;
    ThreadPool blocking_pool_;
};

}  // namespace zorvan::base
