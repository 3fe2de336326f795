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

struct ThreadPool::Shared : std::enable_shared_from_this<ThreadPool::Shared> {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;  // the pool's own threads; one waiting outside it is not counted
    std::size_t idle = 0;
    std::size_t min_threads = 0;
    std::size_t max_threads = 0;
    std::size_t handed_over = 0;  // threads waiting outside the pool now
    std::size_t max_handed_over = 0;
    // Threads that found no room outside and wait in their places, first come first: the flag
    // their WaitOutsidePool reads when the wait ends, set once room freed and they were counted
    // outside after all.
    std::deque<bool*> waiting_in_place;
};

namespace {

// Threads beyond the minimum leave after this long without work.
constexpr auto kIdleLimit = std::chrono::seconds(10);

// The pool whose worker the current thread is; none on other threads.
thread_local ThreadPool::Shared* current_pool = nullptr;

void worker_loop(std::shared_ptr<ThreadPool::Shared> shared);

// Starts one more thread of the pool (its mutex held).
void add_thread(ThreadPool::Shared& shared) {
    ++shared.threads;
    std::thread(worker_loop, shared.shared_from_this()).detach();
}

// Counts a thread of the pool as waiting outside it, its place free for another (mutex held).
void count_outside(ThreadPool::Shared& shared) {
    ++shared.handed_over;
    --shared.threads;
}

void worker_loop(std::shared_ptr<ThreadPool::Shared> shared) {
    current_pool = shared.get();
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (true) {
        // A thread back from waiting outside while its place was taken leaves once its job is
        // done, so the pool keeps its size.
        if (shared->threads > shared->max_threads) {
            --shared->threads;
            if (!shared->jobs.empty()) shared->ready.notify_one();  // the wake-up was meant for work
            return;
        }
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

ThreadPool::ThreadPool(std::size_t min_threads, std::size_t max_threads, std::size_t max_handed_over)
    : shared_(std::make_shared<Shared>()) {
    shared_->min_threads = min_threads;
    shared_->max_threads = std::max(min_threads, max_threads);
    shared_->max_handed_over = max_handed_over;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    for (std::size_t i = 0; i < min_threads; ++i) add_thread(*shared_);
}

void ThreadPool::submit(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    if (shared_->idle < shared_->jobs.size() && shared_->threads < shared_->max_threads) add_thread(*shared_);
    shared_->ready.notify_one();
}

WaitOutsidePool::WaitOutsidePool() {
    ThreadPool::Shared* pool = current_pool;
    if (pool == nullptr) return;
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (pool->max_handed_over == 0) return;  // a pool whose threads keep their places
    pool_ = pool->shared_from_this();
    if (pool->handed_over >= pool->max_handed_over) {
        // No room outside: wait in the place until room frees (the destructor below).
        pool->waiting_in_place.push_back(&outside_);
        return;
    }
    count_outside(*pool);
    outside_ = true;
    // Queued work gets the place at once; otherwise the next submit fills it.
    if (pool->idle < pool->jobs.size() && pool->threads < pool->max_threads) add_thread(*pool);
}

WaitOutsidePool::~WaitOutsidePool() {
    if (!pool_) return;
    auto* pool = static_cast<ThreadPool::Shared*>(pool_.get());
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (!outside_) {
        auto& waiting = pool->waiting_in_place;
        waiting.erase(std::find(waiting.begin(), waiting.end(), &outside_));
        return;
    }
    --pool->handed_over;
    ++pool->threads;
    // The room this thread leaves goes to the first thread waiting in its place, and this thread
    // takes that place: it goes on with queued work once its own job is done, so no place stays
    // held by a thread that only waits while there is room for it outside. The count of threads
    // stays as it was, so no thread needs starting here.
    if (!pool->waiting_in_place.empty()) {
        *pool->waiting_in_place.front() = true;
        pool->waiting_in_place.pop_front();
        count_outside(*pool);
    }
}

bool WaitOutsidePool::counted_outside() const {
    if (!pool_) return false;
    auto* pool = static_cast<ThreadPool::Shared*>(pool_.get());
    std::lock_guard<std::mutex> lock(pool->mutex);
    return outside_;
}

Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : task_pool_(workers, workers, max_blocking), blocking_pool_(0, max_blocking) {}

Runtime& Runtime::global() {
    static Runtime* runtime = new Runtime(std::max<std::size_t>(2, std::thread::hardware_concurrency()), 512);
    return *runtime;
}

}  // namespace zorvan::base
