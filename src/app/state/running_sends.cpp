#include "app/state/running_sends.hpp"

namespace zorvan::app {

void RunningSends::begin() {
    std::lock_guard lock(mutex_);
    ++running_;
}

void RunningSends::end() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    ended_.notify_all();
}

int RunningSends::running() {
    std::lock_guard lock(mutex_);
    return running_;
}

bool RunningSends::wait_until_none(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, bound, [this] { return running_ == 0; });
}

}  // namespace zorvan::app
