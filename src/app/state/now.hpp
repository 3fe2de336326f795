#pragma once
// The wall-clock readings the state and the history store use, from the platform clock:
// whole milliseconds or seconds since 1970-01-01 UTC, 0 when the clock stands before 1970.
#include <cstdint>

#include "platform/win.hpp"

namespace zorvan::app {

inline std::uint64_t unix_ms_now(win::Clock& clock) {
    const std::int64_t ms = clock.unix_time_ms();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

inline std::uint64_t unix_seconds_now(win::Clock& clock) { return unix_ms_now(clock) / 1000; }

}  // namespace zorvan::app
