#pragma once
// Threads on the Linux backend: POSIX threads started and waited for, priorities as nice values,
// names as kernel thread names.
#include <memory>
#include <mutex>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxThreads final : public Threads {
public:
    // POSIX threads, made detached: a handle only waits for the end of its thread's body.
    Handle create_thread(std::size_t stack_size, std::function<void()> body) override;
    std::uint32_t wait_for_thread(Handle thread, std::uint32_t timeout_ms) override;
    bool close_thread(Handle thread) override;
    OpenHandles open_handles() const;

    Handle current_thread() override;
    std::uint32_t current_thread_id() override;
    // Maps the priority to a nice value of the calling thread (raising needs privilege).
    bool set_thread_priority(Handle thread, std::int32_t priority) override;
    // Linux does not throttle a thread's speed: a well-formed power-throttling record succeeds.
    bool set_thread_information(Handle thread, std::uint32_t info_class,
                                std::span<const std::uint8_t> information) override;
    // The kernel keeps at most 15 bytes of a thread name: longer names are cut at a character
    // boundary.
    std::int32_t set_thread_description(Handle thread, const char16_t* description) override;
    std::int32_t get_thread_description(Handle thread, std::u16string* description) override;

    // Whether a started thread's body has returned, shared by the thread and its handle.
    struct ThreadEnd;

private:
    mutable std::mutex mutex_;
    HandleTable<std::shared_ptr<ThreadEnd>> handles_;
};

}  // namespace zorvan::win::linux_backend
