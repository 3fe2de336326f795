/*
 * Implements the thread calls for Linux. The name, priority and information calls act only on the
 * calling thread through the kCurrentThread pseudo-handle and reject any other handle.
 * create_thread, wait_for_thread and close_thread keep each started thread's ThreadEnd in handles_
 * under mutex_. A started thread raises its flag as its last act, and waits watch that flag.
 */
#include "platform/linux/linux_threads.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

Handle LinuxThreads::current_thread() { return kCurrentThread; }

// Returns the kernel thread id, the same id that setpriority is given below.
std::uint32_t LinuxThreads::current_thread_id() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

bool LinuxThreads::set_thread_priority(Handle thread, std::int32_t priority) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    int nice = 0;
    // Windows priorities map onto nice values from 19 (idle) to -20 (time critical). Any other
    // value is rejected.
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
    // The first 4 bytes of the record are its version, copied out in native byte order. The other
    // fields are accepted without effect.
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
    // Errors become HRESULTs in the Win32 facility, 0x80070000 | code.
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

// ---- starting and waiting ----
// Each thread is created detached, so the system reclaims it when its body returns; the handle
// waits on a flag the thread raises once its body (and everything the body held) is gone.
struct LinuxThreads::ThreadEnd {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

namespace {

struct Start {
    std::function<void()> body;
    std::shared_ptr<LinuxThreads::ThreadEnd> end;
};

void* thread_entry(void* arg) {
    // Takes ownership of the Start that create_thread allocated.
    auto start = std::unique_ptr<Start>(static_cast<Start*>(arg));
    start->body();
    // Releasing body and then Start destroys everything the body captured before ended is raised.
    // end is moved out first so the flag outlives Start.
    start->body = nullptr;
    auto end = std::move(start->end);
    start.reset();
    std::lock_guard lock(end->mutex);
    end->ended = true;
    end->cv.notify_all();
    return nullptr;
}

}  // namespace

Handle LinuxThreads::create_thread(std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        set_last_error(kErrorNotEnoughMemory);
        return 0;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A stack_size of 0 keeps the default. A size that pthread rejects, such as one below its
    // minimum, is an invalid parameter.
    if (stack_size != 0 && pthread_attr_setstacksize(&attr, stack_size) != 0) {
        pthread_attr_destroy(&attr);
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    auto end = std::make_shared<ThreadEnd>();
    // Allocated on the heap because the detached thread outlives this call. The thread frees it,
    // or this function does when creation fails.
    auto* start = new Start{std::move(body), end};
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_entry, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        // Windows reports a thread it cannot make for want of resources as out of memory.
        set_last_error(rc == EAGAIN ? kErrorNotEnoughMemory : errno_to_win32(rc));
        return 0;
    }
    std::lock_guard lock(mutex_);
    // The handle holds its own share of end, so a wait still works after the thread has freed its
    // copy.
    return handles_.open(HandleKind::Thread, std::move(end));
}

std::uint32_t LinuxThreads::wait_for_thread(Handle thread, std::uint32_t timeout_ms) {
    std::shared_ptr<ThreadEnd> end;
    {
        std::lock_guard lock(mutex_);
        auto* found = handles_.find(thread, HandleKind::Thread);
        if (found == nullptr) {
            set_last_error(kErrorInvalidHandle);
            return kWaitFailed;
        }
        // The share is copied and the table lock released before waiting. This way other calls are
        // not blocked, and a close during the wait cannot free the flag.
        end = *found;
    }
    std::unique_lock lock(end->mutex);
    // The predicate covers a thread that ended before the wait, and spurious wakeups. A timeout of
    // 0 only tests the flag.
    const auto ended = [&] { return end->ended; };
    if (timeout_ms == kInfinite) {
        end->cv.wait(lock, ended);
    } else if (!end->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended)) {
        return kWaitTimeout;
    }
    return kWaitObject0;
}

bool LinuxThreads::close_thread(Handle thread) {
    std::lock_guard lock(mutex_);
    // Drops the handle's share of ThreadEnd; the detached thread itself is unaffected.
    if (!handles_.close(thread, HandleKind::Thread)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

OpenHandles LinuxThreads::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

}  // namespace zorvan::win::linux_backend
