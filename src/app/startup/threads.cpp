/*
 * Starts pthreads with a chosen stack size: the callable is moved into a heap box whose pointer is
 * the thread's argument, and the entry function takes ownership of it and runs it; run_on_thread
 * then joins.
 */
#include "app/startup/threads.hpp"

#include <pthread.h>

#include <memory>

namespace zorvan::app {

namespace {

void* thread_entry(void* arg) {
    // The unique_ptr frees the boxed callable once the body returns.
    std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
    (*fn)();
    return nullptr;
}

bool start_thread(std::function<void()> fn, std::size_t stack_bytes, bool detached, pthread_t* thread) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    auto* boxed = new std::function<void()>(std::move(fn));
    const int rc = pthread_create(thread, &attr, thread_entry, boxed);
    pthread_attr_destroy(&attr);
    // When pthread_create fails, no thread will ever free the box, so it is freed here.
    if (rc != 0) delete boxed;
    return rc == 0;
}

}  // namespace

bool start_detached_thread(std::function<void()> fn, std::size_t stack_bytes) {
    pthread_t thread;
    return start_thread(std::move(fn), stack_bytes, true, &thread);
}

bool run_on_thread(std::function<void()> fn, std::size_t stack_bytes) {
    pthread_t thread;
    return start_thread(std::move(fn), stack_bytes, false, &thread) && pthread_join(thread, nullptr) == 0;
}

}  // namespace zorvan::app
