// Starting and waiting for threads on POSIX threads. Each thread is created detached, so the
// system reclaims it when its body returns; the handle waits on a flag the thread raises once
// its body (and everything the body held) is gone.
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>

#include "platform/linux/linux_services.hpp"

namespace zorvan::win::linux_backend {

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
    auto start = std::unique_ptr<Start>(static_cast<Start*>(arg));
    start->body();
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
    if (stack_size != 0 && pthread_attr_setstacksize(&attr, stack_size) != 0) {
        pthread_attr_destroy(&attr);
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    auto end = std::make_shared<ThreadEnd>();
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
        end = *found;
    }
    std::unique_lock lock(end->mutex);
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
