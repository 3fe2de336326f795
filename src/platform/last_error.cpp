/*
 * Keeps a per-thread last-error code, read and written through get_last_error and set_last_error,
 * and maps POSIX errno values onto the Win32 error constants stored there.
 */
#include <cerrno>

#include "platform/win.hpp"

namespace zorvan::win {

namespace {
// thread_local gives each thread its own slot, so a failure on one thread never replaces the code
// another thread reads.
thread_local std::uint32_t t_last_error = 0;
}

std::uint32_t get_last_error() { return t_last_error; }
void set_last_error(std::uint32_t code) { t_last_error = code; }

std::uint32_t errno_to_win32(int err) {
    switch (err) {
        case 0: return kErrorSuccess;
        case ENOENT: return kErrorFileNotFound;
        case EACCES:
        case EPERM: return kErrorAccessDenied;
        case ENOTTY: return kErrorInvalidFunction;
        case EOPNOTSUPP: return kErrorNotSupported;
        case EINVAL: return kErrorInvalidParameter;
        case EIO: return kErrorIoDevice;
        case ENXIO:
        case ENODEV: return kErrorDeviceNotConnected;
        case EBADF: return kErrorInvalidHandle;
        case ERANGE:
        case ENOBUFS: return kErrorInsufficientBuffer;
        case EBUSY:
        case EAGAIN: return kErrorNotReady;
        // Any errno not listed above, such as ENOSPC, becomes the generic failure code.
        default: return kErrorGenFailure;
    }
}

}  // namespace zorvan::win
