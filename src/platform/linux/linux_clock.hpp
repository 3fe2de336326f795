#pragma once
// The clocks of the Linux backend: the system clock and the monotonic clock.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxClock final : public Clock {
public:
    std::int64_t unix_time_ms() override;
    std::uint64_t monotonic_ns() override;
    void sleep_ms(std::uint32_t ms) override;
};

}  // namespace zorvan::win::linux_backend
