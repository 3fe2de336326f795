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

void RunningSends::Guard::upload_begun() {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].upload_begun = true;
}

void RunningSends::Guard::recorded(std::optional<std::string> kept_as) {
    std::lock_guard lock(sends_->mutex_);
    Send& send = sends_->running_[id_];
    send.recorded = true;
    send.recorded_unconfirmed = send.upload_unanswered && !send.uploaded;
    send.kept_as = std::move(kept_as);
}

void RunningSends::Guard::answered(SendOutcome outcome) {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].outcome = std::move(outcome);
}

void RunningSends::Guard::upload_unanswered() {
    std::lock_guard lock(sends_->mutex_);
    sends_->running_[id_].upload_unanswered = true;
}

void RunningSends::Guard::not_held(bool record_listed) {
    std::lock_guard lock(sends_->mutex_);
    Send& send = sends_->running_[id_];
    send.upload_unanswered = false;
    if (!record_listed) {
        send.recorded = false;
        send.recorded_unconfirmed = false;
    }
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
            // Once the window is gone only the end can tell; before, the page is told, and the
            // outcome is kept until a page says it showed it.
            if (ending_) {
                if (auto loss = loss_after(it->second)) untold_.push_back(std::move(*loss));
                if (it->second.recorded && it->second.kept_as) set_asides_.push_back(*it->second.kept_as);
            } else if (it->second.outcome) {
                unshown_.push_back(std::move(it->second));
            }
            running_.erase(it);
        }
    }
    ended_.notify_all();
}

std::vector<std::string> RunningSends::set_asides_to_tell() {
    std::lock_guard lock(mutex_);
    return set_asides_;
}

std::string set_aside_line(const std::string& kept_as) {
    return "a report sent as the program ended was kept in a new list of sent reports; the file in the list's "
           "place, which did not read as one, was set aside as " +
           kept_as + " beside history.json, with its contents";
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

RunningSends::Unshown RunningSends::unshown() {
    std::lock_guard lock(mutex_);
    Unshown out;
    out.running = !running_.empty();
    if (!unshown_.empty()) out.outcome = unshown_.back().outcome;
    return out;
}

void RunningSends::wait_for_running(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, bound, [this] { return running_.empty(); });
}

void RunningSends::outcomes_shown() {
    std::lock_guard lock(mutex_);
    unshown_.clear();
}

bool RunningSends::kept_unconfirmed(const Send& send) { return send.recorded_unconfirmed && !send.uploaded; }

std::optional<SendLoss> RunningSends::loss_after(const Send& send) {
    if (kept_unconfirmed(send)) {
        SendLoss kept = loss_of(send);
        kept.kind = SendLoss::Kind::KeptUnconfirmed;
        kept.reason.clear();
        return kept;
    }
    // Kept; or failed after its record (the current session could not be stored, or the record
    // kept as not confirmed could not be marked confirmed once the server said it holds the
    // report): the list holds its claim code, so nothing is lost.
    if (send.end.kind == SendEnd::Kind::Kept || send.recorded) return std::nullopt;
    return loss_of(send);
}

std::optional<SendLoss> RunningSends::loss_while_running(const Send& send) {
    SendLoss loss = loss_of(send);
    loss.reason.clear();
    if (kept_unconfirmed(send)) {
        // Its record is in the list; the server was still being asked whether it holds the report.
        loss.kind = SendLoss::Kind::KeptUnconfirmed;
    } else if (send.recorded) {
        // The server holds it and the list holds its code: what is left (the record marked
        // confirmed) loses nothing.
        return std::nullopt;
    } else if (send.uploaded || send.upload_unanswered) {
        loss.kind = SendLoss::Kind::StillRecording;
        loss.server_may_hold = !send.uploaded;
        loss.reason = send.record_wait;
    } else {
        loss.kind = SendLoss::Kind::StillSending;
    }
    return loss;
}

std::vector<SendLoss> RunningSends::losses_to_tell() {
    std::lock_guard lock(mutex_);
    std::vector<SendLoss> losses = untold_;
    for (const Send& send : unshown_) {
        if (auto loss = loss_after(send)) {
            loss->unshown = true;
            losses.push_back(std::move(*loss));
        }
    }
    for (const auto& [id, send] : running_) {
        if (auto loss = loss_while_running(send)) losses.push_back(std::move(*loss));
    }
    return losses;
}

SendLoss RunningSends::loss_of(const Send& send) {
    SendLoss loss;
    loss.claim = send.claim;
    loss.sent_before_end = send.uploaded_before_end;
    loss.upload_begun = send.upload_begun;
    loss.reason = send.end.reason;
    if (send.end.kind == SendEnd::Kind::NotRecorded && send.upload_unanswered && !send.uploaded) {
        // Its upload got no usable answer (or the server's own error), and the record that would
        // have kept its claim code was not made.
        loss.kind = SendLoss::Kind::MaybeSent;
    } else if (send.end.kind == SendEnd::Kind::NotRecorded) {
        loss.kind = SendLoss::Kind::NotRecorded;
    } else {
        loss.kind = send.upload_unanswered ? SendLoss::Kind::MaybeSent : SendLoss::Kind::NotSent;
    }
    return loss;
}

bool is_loss(const SendLoss& loss) { return loss.kind != SendLoss::Kind::KeptUnconfirmed; }

std::string send_loss_line(const SendLoss& loss, EndWay way) {
    using Kind = SendLoss::Kind;
    const std::string ended = way == EndWay::DisplayLost  ? "the display was lost"
                              : way == EndWay::FatalError ? "the program met a fatal error"
                                                          : "the window closed";
    const std::string why = loss.reason.empty() ? "" : " (" + loss.reason + ")";
    // A send whose page ended before showing its outcome ended before the window closed.
    const std::string being_sent = loss.unshown ? "a report whose outcome no page showed (the page was loaded again)"
                                                : "the report being sent when " + ended;
    std::string line;
    switch (loss.kind) {
        case Kind::NotSent: line = being_sent + " was not sent" + why; break;
        case Kind::MaybeSent:
            line = being_sent + " may have reached the server, but its answer never came" + why +
                   "; it is not in the list of sent reports";
            break;
        case Kind::NotRecorded:
            line = (loss.unshown           ? std::string("a report sent while the page was loaded again")
                    : loss.sent_before_end ? "a report sent before " + ended
                                           : "a report sent after " + ended) +
                   " could not be kept in the list of sent reports" + why;
            break;
        case Kind::StillSending:
            // Only an upload under way may have reached the server: without a session, or while
            // the scan for it still ran, the report itself never went out.
            if (loss.claim && loss.upload_begun) {
                line =
                    "a report was still being sent when the program stopped waiting for it, with no answer to its "
                    "upload yet; it may have reached the server, but it is not in the list of sent reports";
            } else if (loss.claim) {
                line =
                    "a report was still being prepared (the machine was being scanned for it) when the program "
                    "stopped waiting for it; it was not sent";
            } else {
                line =
                    "a report was still waiting for the server to open its session when the program stopped "
                    "waiting for it; it was not sent";
            }
            break;
        case Kind::StillRecording:
            // The upload was answered (or went out whole): what held the send was its record.
            line = (loss.server_may_hold ? std::string("a report's upload went out whole but got no usable answer, "
                                                       "so it may have reached the server; its record")
                                         : std::string("a report reached the server, but its record")) +
                   " was still waiting for the list of sent reports when the program stopped waiting for it" +
                   (loss.reason.empty() ? std::string() : " (the history was busy: " + loss.reason + ")") +
                   "; it is not in that list";
            break;
        case Kind::KeptUnconfirmed:
            line = being_sent +
                   " may not have reached the server (its upload went out whole, but no usable answer came and the "
                   "server did not say it holds the report); it is in the list of sent reports, marked not confirmed";
            break;
    }
    if (!loss.claim) return line + "; the server had given it no claim code";
    const SendClaim& claim = *loss.claim;
    const std::string where =
        " (session " + claim.session_id + (claim.claim_url.empty() ? "" : ", claim link " + claim.claim_url) + ")";
    // A send the server surely did not take names a session without a report: told, not to be kept.
    if (loss.kind == Kind::NotSent || (loss.kind == Kind::StillSending && !loss.upload_begun))
        return line + "; the server had given it claim code " + claim.claim_code + where;
    // Else the code may be the only way to the report's certificate: said whole, with its session.
    return line + "; keep its claim code " + claim.claim_code + where;
}

}  // namespace zorvan::app
