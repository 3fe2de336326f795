#pragma once
// The wall and monotonic clocks, moved only by the test and by sleeps, which return at once; or,
// for a test beside real processes and real files, the machine's own clocks and real sleeps.
#include <cstdint>
#include <mutex>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeClock final : public Clock {
public:
    static constexpr std::int64_t kStartUnixMs = 1714557600000;  // 2024-05-01T10:00:00Z

    void set_unix_time_ms(std::int64_t ms);
    void advance_ms(std::uint64_t ms);  // moves both clocks
    // Each monotonic reading moves the monotonic clock on by step_ns after it answers (0 by
    // default; negative runs it backwards), so timings over a few readings are known.
    void set_monotonic_step_ns(std::int64_t step_ns);
    std::uint64_t total_slept_ms() const;
    // From now on: the system's wall clock (set off by `wall_offset_ms`, as a machine whose clock
    // is wrong), the steady clock and sleeps that take their time.
    void follow_real_time(std::int64_t wall_offset_ms = 0);

    std::int64_t unix_time_ms() override;
    std::uint64_t monotonic_ns() override;
    void sleep_ms(std::uint32_t ms) override;  // returns at once, advancing both clocks

private:
    mutable std::mutex mutex_;
    std::int64_t unix_ms_ = kStartUnixMs;
    std::uint64_t mono_ns_ = 1'000'000'000;
    std::int64_t mono_step_ns_ = 0;
    std::uint64_t slept_ = 0;
    bool real_ = false;
    std::int64_t real_offset_ms_ = 0;
};

}  // namespace zorvan::win::fake
