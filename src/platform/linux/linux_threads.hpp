#pragma once
// Thread settings on the Linux backend: priorities as nice values, names as kernel thread names.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxThreads final : public Threads {
public:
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
};

}  // namespace zorvan::win::linux_backend
