/*
 * Fills each buffer from a byte counter that runs on across calls, or fails with a scripted error.
 */
#include "platform/fake/fake_random.hpp"

#include <cstdint>
#include <mutex>
#include <span>

namespace zorvan::win::fake {

bool FakeRandom::process_prng(std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    // The counter starts at 1 and wraps from 255 to 0; two 3-byte calls give 1, 2, 3 and then 4,
    // 5, 6.
    for (auto& b : buffer) b = next_++;
    return true;
}

}  // namespace zorvan::win::fake
