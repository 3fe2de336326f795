/*
 * Reads the wall clock in milliseconds since the Unix epoch and the steady clock in nanoseconds,
 * and sleeps the calling thread. Only the steady clock never goes back, so intervals belong on it.
 */
#include "platform/linux/linux_clock.hpp"

#include <chrono>
#include <thread>

namespace zorvan::win::linux_backend {

std::int64_t LinuxClock::unix_time_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint64_t LinuxClock::monotonic_ns() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void LinuxClock::sleep_ms(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace zorvan::win::linux_backend
