#include "platform/fake/fake_clock.hpp"

#include <cstdint>
#include <mutex>

namespace zorvan::win::fake {

void FakeClock::set_unix_time_ms(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    unix_ms_ = ms;
}

void FakeClock::advance_ms(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    unix_ms_ += static_cast<std::int64_t>(ms);
    mono_ns_ += ms * 1'000'000;
}

void FakeClock::set_monotonic_step_ns(std::int64_t step_ns) {
    std::lock_guard lock(mutex_);
    mono_step_ns_ = step_ns;
}

std::uint64_t FakeClock::total_slept_ms() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

std::int64_t FakeClock::unix_time_ms() {
    std::lock_guard lock(mutex_);
    return unix_ms_;
}

std::uint64_t FakeClock::monotonic_ns() {
    std::lock_guard lock(mutex_);
    const std::uint64_t now = mono_ns_;
    mono_ns_ += static_cast<std::uint64_t>(mono_step_ns_);  // wraps round for a negative step
    return now;
}

void FakeClock::sleep_ms(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    slept_ += ms;
    unix_ms_ += ms;
    mono_ns_ += std::uint64_t{ms} * 1'000'000;
}

}  // namespace zorvan::win::fake
