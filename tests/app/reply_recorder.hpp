#pragma once
// Collects the answers a Responder gives, from any thread, and lets a test wait for them.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatch/responder.hpp"

namespace zorvan::testing {

struct Reply {
    bool ok;
    std::string json;
    std::thread::id thread;
};

class ReplyRecorder {
public:
    app::Responder responder() {
        auto self = shared_;
        return app::Responder([self](bool ok, std::string json) {
            std::lock_guard<std::mutex> l(self->mutex);
            self->replies.push_back({ok, std::move(json), std::this_thread::get_id()});
            self->cv.notify_all();
        });
    }
    // All answers so far, after waiting for at least `count`: up to a minute, a bound only a
    // command that never answers meets (a sent report's record may wait for a busy history, and
    // a slow, busy machine runs the sanitizer builds).
    std::vector<Reply> wait_for(std::size_t count = 1) {
        std::unique_lock<std::mutex> l(shared_->mutex);
        shared_->cv.wait_for(l, std::chrono::seconds(60), [&] { return shared_->replies.size() >= count; });
        return shared_->replies;
    }
    std::vector<Reply> now() {
        std::lock_guard<std::mutex> l(shared_->mutex);
        return shared_->replies;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<Reply> replies;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace zorvan::testing
