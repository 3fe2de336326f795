#include "app/state/running_sends.hpp"

#include <utility>

namespace zorvan::app {

RunningSends::Guard::Guard(RunningSends& sends) : sends_(&sends), id_(sends.begin()) {}

RunningSends::Guard::~Guard() { sends_->end(id_); }

void RunningSends::Guard::claimed(SendClaim claim) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].claim = std::move(claim);
}

void RunningSends::Guard::failed(std::string reason) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].end = {SendEnd::Kind::Failed, std::move(reason)};
}

void RunningSends::Guard::not_recorded(std::string reason) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].end = {SendEnd::Kind::NotRecorded, std::move(reason)};
}

std::uint64_t RunningSends::begin() {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_id_++;
    running_.emplace(id, Send{});
    return id;
}

void RunningSends::end(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        auto it = running_.find(id);
        if (it != running_.end()) {
            // Before the window went, the page heard how the send ended; after, only the end can tell.
            if (ending_ && it->second.end.kind != SendEnd::Kind::Kept)
                untold_.push_back(send_loss_line(it->second.claim, it->second.end, false));
            running_.erase(it);
        }
    }
    ended_.notify_all();
}

void RunningSends::begin_ending() {
    std::lock_guard lock(mutex_);
    ending_ = true;
}

bool RunningSends::end_waits() {
    std::lock_guard lock(mutex_);
    return ending_ && !end_gave_up_;
}

int RunningSends::running() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(running_.size());
}

bool RunningSends::wait_until_none(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    const bool none = ended_.wait_for(lock, bound, [this] { return running_.empty(); });
    if (!none) end_gave_up_ = true;
    return none;
}

std::vector<std::string> RunningSends::losses_to_tell() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines = untold_;
    for (const auto& [id, send] : running_) lines.push_back(send_loss_line(send.claim, send.end, true));
    return lines;
}

std::string send_loss_line(const std::optional<SendClaim>& claim, const SendEnd& end, bool still_running) {
    std::string line;
    if (still_running) {
        line = "a report was still being sent when the program ended; it may not be in the list of sent reports";
    } else if (end.kind == SendEnd::Kind::NotRecorded) {
        line = "a report was sent after the window closed, but it could not be kept in the list of sent reports (" +
               end.reason + ")";
    } else {
        line = "the report being sent when the window closed was not sent (" + end.reason + ")";
    }
    if (!claim) return line + "; the server had given it no claim code";
    const std::string where =
        " (session " + claim->session_id + (claim->claim_url.empty() ? "" : ", claim link " + claim->claim_url) + ")";
    // A failed send's code names a session without a report: told, not to be kept.
    if (!still_running && end.kind == SendEnd::Kind::Failed)
        return line + "; the server had given it claim code " + claim->claim_code + where;
    // Else the code may be the only way to the report's certificate: said whole, with its session.
    return line + "; keep its claim code " + claim->claim_code + where;
}

}  // namespace zorvan::app
