/*
 * Runs each created body on a real std::thread, tracked by a Started record that started_ owns for
 * the fake's whole life, while handles_ maps open thread handles to those records. A finishing
 * body sets its record's ended flag under mutex_ and notifies ended_, which wait_for_thread waits
 * on. Priority, information and description calls accept only the kCurrentThread pseudo handle and
 * record what they were given.
 */
#include "platform/fake/fake_threads.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorvan::win::fake {

// Joins without holding mutex_, because each finishing body takes that lock to mark itself ended,
// so holding it here would deadlock.
FakeThreads::~FakeThreads() {
    for (auto& started : started_) {
        if (started->thread.joinable()) started->thread.join();
    }
}

Handle FakeThreads::create_thread(std::size_t stack_size, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // The index counts every earlier call, failed ones included, because the size is recorded
    // before the check: with failing_creations {1}, the first call starts, the second fails and
    // the third starts.
    const std::size_t call = stack_sizes_.size();
    stack_sizes_.push_back(stack_size);
    if (failing_creations.count(call) != 0) {
        set_last_error(creation_error);
        return 0;
    }
    auto started = std::make_unique<Started>();
    // The raw pointer stays valid after its handle closes, because started_ keeps the unique_ptr
    // until the fake is destroyed.
    Started* record = started.get();
    // The body and what it holds are released before the thread counts as ended, as a waiter
    // may free what the body used once the wait answers.
    record->thread = std::thread([this, record, body = std::move(body)]() mutable {
        body();
        body = nullptr;
        // Setting ended under mutex_ orders it with waiters that test it under the same lock, so
        // the notify cannot slip between a waiter's test and its sleep.
        std::lock_guard ended_lock(mutex_);
        record->ended = true;
        ended_.notify_all();
    });
    started_.push_back(std::move(started));
    return handles_.open(HandleKind::Thread, record);
}

std::uint32_t FakeThreads::wait_for_thread(Handle thread, std::uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    Started** found = handles_.find(thread, HandleKind::Thread);
    if (found == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return kWaitFailed;
    }
    Started* record = *found;
    // The predicate covers spurious wakeups and returns at once when the body had already ended.
    const auto ended = [record] { return record->ended; };
    if (timeout_ms == kInfinite) {
        ended_.wait(lock, ended);
    } else if (!ended_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended)) {
        return kWaitTimeout;
    }
    return kWaitObject0;
}

bool FakeThreads::close_thread(Handle thread) {
    std::lock_guard lock(mutex_);
    // Only the handle goes; the thread keeps running and the destructor still joins it.
    if (!handles_.close(thread, HandleKind::Thread)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

std::vector<std::size_t> FakeThreads::creation_stack_sizes() const {
    std::lock_guard lock(mutex_);
    return stack_sizes_;
}

std::size_t FakeThreads::threads_started() const {
    std::lock_guard lock(mutex_);
    return started_.size();
}

std::size_t FakeThreads::threads_running() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(started_.begin(), started_.end(), [](const auto& s) { return !s->ended; }));
}

std::vector<std::u16string> FakeThreads::descriptions() const {
    std::lock_guard lock(mutex_);
    return descriptions_;
}

OpenHandles FakeThreads::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

std::vector<ThreadCall> FakeThreads::priority_calls() const {
    std::lock_guard lock(mutex_);
    return priorities_;
}

std::vector<ThreadCall> FakeThreads::information_calls() const {
    std::lock_guard lock(mutex_);
    return informations_;
}

Handle FakeThreads::current_thread() { return kCurrentThread; }

std::uint32_t FakeThreads::current_thread_id() {
    // Hashes the std::thread::id and keeps the low 32 bits, so the same thread gives the same
    // value throughout a run.
    return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

bool FakeThreads::set_thread_priority(Handle thread, std::int32_t priority) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before priority_error is checked, so failed calls show in priority_calls too; a
        // handle other than kCurrentThread is refused unrecorded.
        priorities_.push_back({current_thread_id(), priority, 0, {}});
    }
    if (priority_error != 0) {
        set_last_error(priority_error);
        return false;
    }
    return true;
}

bool FakeThreads::set_thread_information(Handle thread, std::uint32_t info_class,
                                         std::span<const std::uint8_t> information) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        informations_.push_back({current_thread_id(), 0, info_class, {information.begin(), information.end()}});
    }
    if (information_error != 0) {
        set_last_error(information_error);
        return false;
    }
    return true;
}

std::int32_t FakeThreads::set_thread_description(Handle thread, const char16_t* description) {
    // Answers with status codes, not last error; a wrong handle or a null description records
    // nothing.
    if (thread != kCurrentThread) return kEHandle;
    if (description == nullptr) return kEInvalidArg;
    std::lock_guard lock(mutex_);
    // names_ keeps the latest description per calling thread; descriptions_ keeps every one.
    names_[std::this_thread::get_id()] = description;
    descriptions_.push_back(description);
    return kSOk;
}

std::int32_t FakeThreads::get_thread_description(Handle thread, std::u16string* description) {
    if (thread != kCurrentThread) return kEHandle;
    std::lock_guard lock(mutex_);
    auto it = names_.find(std::this_thread::get_id());
    *description = it == names_.end() ? std::u16string() : it->second;
    return kSOk;
}

}  // namespace zorvan::win::fake
