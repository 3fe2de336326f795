#include "app/state/running_sends.hpp"

#include <utility>

namespace zorvan::app {

RunningSends::Guard::Guard(RunningSends& sends) : sends_(&sends), id_(sends.begin()) {}

RunningSends::Guard::~Guard() { sends_->end(id_); }

void RunningSends::Guard::claimed(SendClaim claim) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].claim = std::move(claim);
}

void RunningSends::Guard::uploaded(SendClaim claim) {
    std::lock_guard lock(sends_->mutex_);
    Send& send = sends_->running_[id_];
    send.claim = std::move(claim);
    send.uploaded = true;
    send.uploaded_before_end = !sends_->ending_;
}

void RunningSends::Guard::upload_unanswered() {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].upload_unanswered = true;
}

void RunningSends::Guard::record_waits(std::string reason) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].record_wait = std::move(reason);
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
            if (ending_ && it->second.end.kind != SendEnd::Kind::Kept) untold_.push_back(loss_of(it->second, false));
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

std::vector<SendLoss> RunningSends::losses_to_tell() {
    std::lock_guard lock(mutex_);
    std::vector<SendLoss> losses = untold_;
    for (const auto& [id, send] : running_) losses.push_back(loss_of(send, true));
    return losses;
}

SendLoss RunningSends::loss_of(const Send& send, bool still_running) {
    SendLoss loss;
    loss.claim = send.claim;
    loss.sent_before_end = send.uploaded_before_end;
    if (still_running) {
        loss.kind = send.uploaded ? SendLoss::Kind::StillRecording : SendLoss::Kind::StillSending;
        loss.reason = send.uploaded ? send.record_wait : std::string();
    } else if (send.end.kind == SendEnd::Kind::NotRecorded) {
        loss.kind = SendLoss::Kind::NotRecorded;
        loss.reason = send.end.reason;
    } else {
        loss.kind = send.upload_unanswered ? SendLoss::Kind::MaybeSent : SendLoss::Kind::NotSent;
        loss.reason = send.end.reason;
    }
    return loss;
}

std::string send_loss_line(const SendLoss& loss, EndWay way) {
    using Kind = SendLoss::Kind;
    const std::string ended = way == EndWay::DisplayLost  ? "the display was lost"
                              : way == EndWay::FatalError ? "the program met a fatal error"
                                                          : "the window closed";
    const std::string why = loss.reason.empty() ? "" : " (" + loss.reason + ")";
    std::string line;
    switch (loss.kind) {
        case Kind::NotSent: line = "the report being sent when " + ended + " was not sent" + why; break;
        case Kind::MaybeSent:
            line = "the report being sent when " + ended + " may have reached the server, but its answer never came" +
                   why + "; it is not in the list of sent reports";
            break;
        case Kind::NotRecorded:
            line = (loss.sent_before_end ? "a report sent before " : "a report sent after ") + ended +
                   " could not be kept in the list of sent reports" + why;
            break;
        case Kind::StillSending:
            // Without a session the report itself never went out.
            line = loss.claim ? "a report was still being sent when the program stopped waiting for it, with no "
                                "answer to its upload yet; it may have reached the server, but it is not in the list "
                                "of sent reports"
                              : "a report was still waiting for the server to open its session when the program "
                                "stopped waiting for it; it was not sent";
            break;
        case Kind::StillRecording:
            line =
                "a report reached the server, but its record was still waiting for the list of sent reports when "
                "the program stopped waiting for it" +
                (loss.reason.empty() ? std::string() : " (the history was busy: " + loss.reason + ")") +
                "; it is not in that list";
            break;
    }
    if (!loss.claim) return line + "; the server had given it no claim code";
    const SendClaim& claim = *loss.claim;
    const std::string where =
        " (session " + claim.session_id + (claim.claim_url.empty() ? "" : ", claim link " + claim.claim_url) + ")";
    // A send the server surely did not take names a session without a report: told, not to be kept.
    if (loss.kind == Kind::NotSent) return line + "; the server had given it claim code " + claim.claim_code + where;
    // Else the code may be the only way to the report's certificate: said whole, with its session.
    return line + "; keep its claim code " + claim.claim_code + where;
}

}  // namespace zorvan::app
