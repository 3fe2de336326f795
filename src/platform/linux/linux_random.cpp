/*
 * Fills the whole buffer from getrandom. The call may return fewer bytes than asked, so the loop
 * resumes at the offset reached and retries after interruptions. Any other failure becomes a Win32
 * error.
 */
#include "platform/linux/linux_random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace zorvan::win::linux_backend {

bool LinuxRandom::process_prng(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_last_error(errno_to_win32(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zorvan::win::linux_backend
