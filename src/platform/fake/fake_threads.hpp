#pragma once
// Threads: real ones, joined when the fake goes, with the priority, information and description
// calls recorded.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

struct ThreadCall {
    std::uint32_t thread_id = 0;
    std::int32_t priority = 0;
    std::uint32_t info_class = 0;
    std::vector<std::uint8_t> information;
};
// Threads it creates are real threads; a closed handle leaves its thread running, but the fake
// joins every thread it started when it goes, so no body outlives the fakes it uses.
class FakeThreads final : public Threads {
public:
    FakeThreads() = default;
    FakeThreads(const FakeThreads&) = delete;
    FakeThreads& operator=(const FakeThreads&) = delete;
    ~FakeThreads() override;

    std::uint32_t priority_error = 0;
    std::uint32_t information_error = 0;
    // create_thread calls, counted from 0, that fail with creation_error instead of starting.
    std::set<std::size_t> failing_creations;
    std::uint32_t creation_error = kErrorNotEnoughMemory;
    std::vector<ThreadCall> priority_calls() const;
    std::vector<ThreadCall> information_calls() const;
    // The stack size of every create_thread call, failed ones included.
    std::vector<std::size_t> creation_stack_sizes() const;
    // Threads started, and of those the ones whose body has not returned yet.
    std::size_t threads_started() const;
    std::size_t threads_running() const;
    // Every thread description set so far, in order.
    std::vector<std::u16string> descriptions() const;
    // Thread handles not closed yet.
    OpenHandles open_handles() const;

    Handle create_thread(std::size_t stack_size, std::function<void()> body) override;
    std::uint32_t wait_for_thread(Handle thread, std::uint32_t timeout_ms) override;
    bool close_thread(Handle thread) override;
    Handle current_thread() override;
    std::uint32_t current_thread_id() override;
    bool set_thread_priority(Handle thread, std::int32_t priority) override;
    bool set_thread_information(Handle thread, std::uint32_t info_class,
                                std::span<const std::uint8_t> information) override;
    std::int32_t set_thread_description(Handle thread, const char16_t* description) override;
    std::int32_t get_thread_description(Handle thread, std::u16string* description) override;

private:
    struct Started {
        std::thread thread;
        bool ended = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<ThreadCall> priorities_;
    std::vector<ThreadCall> informations_;
    std::map<std::thread::id, std::u16string> names_;
    std::vector<std::u16string> descriptions_;
    std::vector<std::size_t> stack_sizes_;
    std::vector<std::unique_ptr<Started>> started_;
    HandleTable<Started*> handles_;
};

}  // namespace zorvan::win::fake
