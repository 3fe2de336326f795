// errno values map to the Windows codes whose error texts say the same thing.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/win.hpp"

namespace zorvan::win {
namespace {

// Several errno values share one code: EACCES and EPERM both give access denied, ENXIO and ENODEV
// both give device not connected, and EBUSY and EAGAIN both give not ready.
TEST(ErrnoToWin32, Table) {
    struct Case {
        int err;
        std::uint32_t code;
    } cases[] = {
        {0, kErrorSuccess},
        {ENOENT, kErrorFileNotFound},
        {EACCES, kErrorAccessDenied},
        {EPERM, kErrorAccessDenied},
        {ENOTTY, kErrorInvalidFunction},
        {EOPNOTSUPP, kErrorNotSupported},
        {EINVAL, kErrorInvalidParameter},
        {EIO, kErrorIoDevice},
        {ENXIO, kErrorDeviceNotConnected},
        {ENODEV, kErrorDeviceNotConnected},
        {EBADF, kErrorInvalidHandle},
        {ERANGE, kErrorInsufficientBuffer},
        {EBUSY, kErrorNotReady},
        {EAGAIN, kErrorNotReady},
        {ELOOP, kErrorGenFailure},
    };
    for (const auto& c : cases) EXPECT_EQ(errno_to_win32(c.err), c.code) << "errno " << c.err;
}

TEST(LastError, IsPerThread) {
    set_last_error(kErrorAccessDenied);
    // 99 is neither expected code, so the check proves that the thread assigned it.
    std::uint32_t seen = 99;
    // A new thread reads 0, not the code set here, and its read leaves this thread's value in
    // place.
    std::thread([&seen] { seen = get_last_error(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);
}

}  // namespace
}  // namespace zorvan::win
