#include "platform/linux/linux_threads.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

Handle LinuxThreads::current_thread() { return kCurrentThread; }

std::uint32_t LinuxThreads::current_thread_id() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

bool LinuxThreads::set_thread_priority(Handle thread, std::int32_t priority) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    int nice = 0;
    switch (priority) {
        case kThreadPriorityIdle: nice = 19; break;
        case kThreadPriorityLowest: nice = 10; break;
        case kThreadPriorityBelowNormal: nice = 5; break;
        case kThreadPriorityNormal: nice = 0; break;
        case kThreadPriorityAboveNormal: nice = -5; break;
        case kThreadPriorityHighest: nice = -10; break;
        case kThreadPriorityTimeCritical: nice = -20; break;
        default: set_last_error(kErrorInvalidParameter); return false;
    }
    // On Linux a nice value set for a thread id applies to that thread alone.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) != 0) {
        set_last_error(errno_to_win32(errno));
        return false;
    }
    return true;
}

bool LinuxThreads::set_thread_information(Handle thread, std::uint32_t info_class,
                                          std::span<const std::uint8_t> information) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    if (info_class != kThreadPowerThrottling || information.size() != kThreadPowerThrottlingStateSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    std::uint32_t version = 0;
    std::memcpy(&version, information.data(), 4);
    if (version != kThreadPowerThrottlingCurrentVersion) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    return true;
}

std::int32_t LinuxThreads::set_thread_description(Handle thread, const char16_t* description) {
    if (thread != kCurrentThread) return kEHandle;
    if (description == nullptr) return kEInvalidArg;
    std::string name = base::from_utf16(description);
    if (name.size() > 15) {
        std::size_t cut = 15;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
        name.resize(cut);
    }
    const int rc = pthread_setname_np(pthread_self(), name.c_str());
    return rc == 0 ? kSOk : static_cast<std::int32_t>(0x80070000u | errno_to_win32(rc));
}

std::int32_t LinuxThreads::get_thread_description(Handle thread, std::u16string* description) {
    if (thread != kCurrentThread) return kEHandle;
    char buf[32] = {};
    const int rc = pthread_getname_np(pthread_self(), buf, sizeof buf);
    if (rc != 0) return static_cast<std::int32_t>(0x80070000u | errno_to_win32(rc));
    *description = base::to_utf16(buf);
    return kSOk;
}

}  // namespace zorvan::win::linux_backend
