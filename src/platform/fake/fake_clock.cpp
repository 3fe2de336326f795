/*
 * Implements the test clock; every method takes the one mutex, so threads reading, advancing and
 * sleeping share one state. Until follow_real_time, the clocks move only through set_unix_time_ms,
 * advance_ms, sleep_ms and the monotonic step. After it, readings come from the system clocks and
 * sleeps really wait.
 */
#include "platform/fake/fake_clock.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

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

void FakeClock::follow_real_time(std::int64_t wall_offset_ms) {
    std::lock_guard lock(mutex_);
    real_ = true;
    real_offset_ms_ = wall_offset_ms;
}

std::int64_t FakeClock::unix_time_ms() {
    std::lock_guard lock(mutex_);
    if (real_) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               real_offset_ms_;
    }
    return unix_ms_;
}

std::uint64_t FakeClock::monotonic_ns() {
    std::lock_guard lock(mutex_);
    if (real_) {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    // Answers the value from before the step: with a 5 ns step from 1,000,000,000 the readings are
    // 1,000,000,000, then 1,000,000,005.
    const std::uint64_t now = mono_ns_;
    mono_ns_ += static_cast<std::uint64_t>(mono_step_ns_);  // wraps round for a negative step
    return now;
}

void FakeClock::sleep_ms(std::uint32_t ms) {
    std::unique_lock lock(mutex_);
    slept_ += ms;
    if (real_) {
        // The lock is released before the real sleep so other threads can read the clock
        // meanwhile; slept_ counts either way.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    unix_ms_ += ms;
    mono_ns_ += std::uint64_t{ms} * 1'000'000;
}

}  // namespace zorvan::win::fake
