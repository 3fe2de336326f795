#include "base/runtime.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "base/text.hpp"

namespace zorvan::base {

namespace {

// Exception texts are bytes of any kind, but they end up in JSON (report reasons, command
// errors), which must stay valid UTF-8.
std::optional<std::string> thrown_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s ? std::optional<std::string>(s) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> current_panic_message() {
    auto text = thrown_text();
    if (text && !is_valid_utf8(*text)) text = decode_utf8_lossy(*text);
    return text;
}

std::string panic_text(std::uint64_t task_id) {
    const auto message = current_panic_message();
    if (message) return "task " + std::to_string(task_id) + " panicked with message " + *message;
    return "task " + std::to_string(task_id) + " panicked";
}

std::string cancelled_text(std::uint64_t task_id) { return "task " + std::to_string(task_id) + " was cancelled"; }

struct ThreadPool::Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t min_threads = 0;
    std::size_t max_threads = 0;
};

namespace {

// Threads beyond the minimum leave after this long without work.
constexpr auto kIdleLimit = std::chrono::seconds(10);

void worker_loop(std::shared_ptr<ThreadPool::Shared> shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (true) {
        if (shared->jobs.empty()) {
            ++shared->idle;
            const bool extra = shared->threads > shared->min_threads;
            const bool woke = extra ? shared->ready.wait_for(lock, kIdleLimit, [&] { return !shared->jobs.empty(); })
                                    : (shared->ready.wait(lock, [&] { return !shared->jobs.empty(); }), true);
            --shared->idle;
            if (!woke) {
                --shared->threads;
                return;
            }
        }
        auto job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        lock.unlock();
        job();  // jobs catch their own exceptions
        job = nullptr;
        lock.lock();
    }
}

}  // namespace

ThreadPool::ThreadPool(std::size_t min_threads, std::size_t max_threads) : shared_(std::make_shared<Shared>()) {
    shared_->min_threads = min_threads;
    shared_->max_threads = std::max(min_threads, max_threads);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    for (std::size_t i = 0; i < min_threads; ++i) {
        ++shared_->threads;
        std::thread(worker_loop, shared_).detach();
    }
}

void ThreadPool::submit(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    if (shared_->idle < shared_->jobs.size() && shared_->threads < shared_->max_threads) {
        ++shared_->threads;
        std::thread(worker_loop, shared_).detach();
    }
    shared_->ready.notify_one();
}

Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : task_pool_(workers, workers), blocking_pool_(0, max_blocking) {}

Runtime& Runtime::global() {
    static Runtime* runtime = new Runtime(std::max<std::size_t>(2, std::thread::hardware_concurrency()), 512);
    return *runtime;
}

}  // namespace zorvan::base
