#pragma once
// The sends (submit) still running. A send that reached the server makes the record that keeps its
// claim code; the program must not end between the two, so its end waits for running sends.
//
// Once the window is gone (closed, a signal, a lost display, the page given up), a send that then
// fails, or whose record cannot be kept, has no screen left to say so: what the person needs of it
// (the claim code and session the server gave, and why) is kept here for the program's end to say,
// as is what is known of a send still running when the end stops waiting.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::app {

// What the server gave a send: all the person needs to claim the report without the program.
struct SendClaim {
    std::string session_id;
    std::string claim_code;
    std::string claim_url;
    bool operator==(const SendClaim&) const = default;
};

// How a send ended, as far as the person must hear of it.
struct SendEnd {
    enum class Kind { Kept, Failed, NotRecorded };
    Kind kind = Kind::Kept;
    std::string reason;  // for Failed and NotRecorded
};

// One send the program's end must tell of: what became of it, why, and what the server gave it.
struct SendLoss {
    enum class Kind {
        NotSent,         // it failed before the server took the report, or the server refused it
        MaybeSent,       // the upload went out but its answer never came: the server may hold it
        NotRecorded,     // the server took the report; its record could not be kept
        StillSending,    // the end stopped waiting before the server answered the upload
        StillRecording,  // the server took the report; its record still waited for the history
    };
    Kind kind = Kind::NotSent;
    std::optional<SendClaim> claim;
    std::string reason;  // why, where known (the failure, or what the record waited for)
    // NotRecorded and StillRecording: the server had answered before the window closed.
    bool sent_before_end = false;
    bool operator==(const SendLoss&) const = default;
};

class RunningSends {
public:
    // Counts a send as running until the guard is destroyed, and carries what it learns.
    class Guard {
    public:
        explicit Guard(RunningSends& sends);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        // The server gave the send a session and a claim.
        void claimed(SendClaim claim);
        // The server took the report and answered with this claim (the session's, or the upload
        // answer's own code); what is left is its record.
        void uploaded(SendClaim claim);
        // The upload went out and no answer came (the connection broke, or the answer outran the
        // request's limit): the server may hold the report all the same.
        void upload_unanswered();
        // The record waits for the history (held by another program, or a slow disk): why.
        void record_waits(std::string reason);
        // The send failed: no report reached the server, or its upload was refused or unanswered.
        void failed(std::string reason);
        // The report was sent, but its record could not be kept in the history.
        void not_recorded(std::string reason);

    private:
        RunningSends* sends_;
        std::uint64_t id_;
    };

    // The window is gone: from now on a send that ends with a loss has nobody to tell but the end.
    void begin_ending();
    // Whether the program is ending and its end still waits for running sends: a record that
    // finds the history busy keeps trying meanwhile instead of giving up after its own wait.
    bool end_waits();

    // Waits until no send is running, or at most `bound`; says whether none is. When the bound
    // passes first, the end waits no more.
    bool wait_until_none(std::chrono::milliseconds bound);
    int running();

    // What the end must say: every send that ended with a loss once the window was gone, and
    // every send still running, with the claim the server gave it where it gave one.
    std::vector<SendLoss> losses_to_tell();

private:
    struct Send {
        std::optional<SendClaim> claim;
        SendEnd end;
        bool uploaded = false;
        bool uploaded_before_end = false;
        bool upload_unanswered = false;
        std::string record_wait;
    };

    static SendLoss loss_of(const Send& send, bool still_running);

    std::uint64_t begin();
    void end(std::uint64_t id);

    std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, Send> running_;
    bool ending_ = false;
    bool end_gave_up_ = false;
    std::vector<SendLoss> untold_;
};

// How the program's end came, for the words that say when a send was cut off: the window closed
// (by a person, a signal, or the page given up on), the display was lost, or a library met a
// fatal error.
enum class EndWay { WindowClosed, DisplayLost, FatalError };

// The line that tells the person of one lost send on the error output (pure; the end prefixes
// nothing to it).
std::string send_loss_line(const SendLoss& loss, EndWay way = EndWay::WindowClosed);

}  // namespace zorvan::app
