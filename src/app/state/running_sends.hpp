#pragma once
// The sends (submit) still running. A send that reached the server makes the record that keeps its
// claim code; the program must not end between the two, so its end waits for running sends.
//
// Each send's outcome (the page's answer, success or failure) is kept until a page says it showed
// it: the page's process may end while a send runs, and the page loaded again asks for it. An
// outcome that is a loss (not sent after a claim, may have reached the server, not kept in the
// list) and that no page showed is told at the program's end.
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

// A send's answer as the page gets it: a SubmitResult, or the CommandFailure it was refused with.
struct SendOutcome {
    bool ok = false;
    std::string answer;  // the JSON text
    bool operator==(const SendOutcome&) const = default;
};

// How a send ended, as far as the person must hear of it.
struct SendEnd {
    enum class Kind { Kept, Failed, NotRecorded };
    Kind kind = Kind::Kept;
    std::string reason;  // for Failed and NotRecorded
};

// One send the program's end must tell of: what became of it, why, and what the server gave it.
// All are losses but KeptUnconfirmed, which the list keeps (see is_loss).
struct SendLoss {
    enum class Kind {
        NotSent,         // no report went out (refused, or failed before its upload was sent whole)
        MaybeSent,       // the upload went out whole but its answer never came: the server may hold it
        NotRecorded,     // the server took the report (or may have); its record could not be kept
        StillSending,    // the end stopped waiting before the send's upload was answered
        StillRecording,  // the server took the report (or may have); its record still waited for the history
        // The upload went out whole with no usable answer and the server did not say it holds the
        // report: it may not have reached the server, and its record is in the list marked not
        // confirmed, with its claim code. Nothing was lost, but nobody has been told.
        KeptUnconfirmed,
    };
    Kind kind = Kind::NotSent;
    std::optional<SendClaim> claim;
    std::string reason;  // why, where known (the failure, or what the record waited for)
    // NotRecorded and StillRecording: the server had answered before the window closed.
    bool sent_before_end = false;
    // StillSending: the upload had begun (else the send was still scanning, and nothing went out).
    bool upload_begun = false;
    // StillRecording: the upload got no usable answer, so the server may hold the report (else it
    // said it took it).
    bool server_may_hold = false;
    // The send ended before the window closed, but no page showed its outcome (the page's process
    // ended meanwhile).
    bool unshown = false;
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
        // The report's upload begins (the scan is done).
        void upload_begun();
        // The upload went out whole and no answer came that says the server did not take it (none,
        // one that could not be used, a gateway's 5xx page, or the server's own error before the
        // server is asked): the server may hold the report all the same.
        void upload_unanswered();
        // The send's record was kept in the history; `kept_as` names the copy under which the
        // record set aside a file in the history's place that was not a history, if it did.
        // A record kept after upload_unanswered() and before uploaded() is the one marked not
        // confirmed: until uploaded() follows (the server said it holds the report), the end
        // tells the person it may not have reached the server, and that the list holds its code.
        void recorded(std::optional<std::string> kept_as = std::nullopt);
        // After a server error to the upload, the server said it does not hold the report (its
        // session still "created"): nothing of the send is at the server. `record_listed` says
        // the record kept as not confirmed is still in the list (its removal failed, or it was
        // changed meanwhile), and the end still tells of it as kept; else it was taken out again,
        // or was no longer there, and the end tells of the send as not sent.
        void not_held(bool record_listed);
        // The page's answer: kept until a page says it showed it.
        void answered(SendOutcome outcome);
        // The record waits for the history (held by another program, or a slow disk): why.
        void record_waits(std::string reason);
        // The send's answer is a failure: before its upload, its upload refused, or (after the
        // upload and the record) the current session could not be stored.
        void failed(std::string reason);
        // The report was sent, but its record could not be kept in the history. After recorded()
        // (a not-confirmed record that could not be marked confirmed) nothing is lost: the list
        // holds the claim code, and the end says nothing of it.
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

    // What the end must say: every send that ended with a loss, or kept only as not confirmed,
    // once the window was gone or whose outcome no page showed, and every send still running
    // whose claim code the list does not hold yet, with the claim the server gave it where it
    // gave one.
    std::vector<SendLoss> losses_to_tell();
    // Records made once the window was gone that set a file in the history's place aside: the
    // names of the copies, for the end to say where the old file went (nothing was lost).
    std::vector<std::string> set_asides_to_tell();

    // For a page loaded again: whether a send runs now, and the last outcome no page showed.
    struct Unshown {
        bool running = false;
        std::optional<SendOutcome> outcome;
    };
    Unshown unshown();
    // Waits until no send runs, or at most `bound` (the end's own wait is not touched).
    void wait_for_running(std::chrono::milliseconds bound);
    // A page showed every outcome it was given: none is told at the end.
    void outcomes_shown();

private:
    struct Send {
        std::optional<SendClaim> claim;
        SendEnd end;
        bool uploaded = false;
        bool uploaded_before_end = false;
        bool upload_begun = false;
        bool upload_unanswered = false;
        bool recorded = false;
        // The record was made while the server had not said it holds the report.
        bool recorded_unconfirmed = false;
        std::optional<std::string> kept_as;
        std::string record_wait;
        std::optional<SendOutcome> outcome;
    };
    // A loss the send's end leaves to tell; none when nothing was lost.
    static std::optional<SendLoss> loss_after(const Send& send);

    static SendLoss loss_of(const Send& send);
    // What the end tells of a send it stopped waiting for; none when the list already holds it.
    static std::optional<SendLoss> loss_while_running(const Send& send);
    // A send whose record is in the list marked not confirmed, and which the server has not said
    // it holds since.
    static bool kept_unconfirmed(const Send& send);

    std::uint64_t begin();
    void end(std::uint64_t id);

    std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, Send> running_;
    bool ending_ = false;
    bool end_gave_up_ = false;
    std::vector<SendLoss> untold_;
    std::vector<std::string> set_asides_;
    // Sends that ended before the window went, whose outcome no page has shown yet, in order.
    std::vector<Send> unshown_;
};

// How the program's end came, for the words that say when a send was cut off: the window closed
// (by a person, a signal, or the page given up on), the display was lost, or a library met a
// fatal error.
enum class EndWay { WindowClosed, DisplayLost, FatalError };

// Whether the end tells of something lost (the exit code says so), not of a report the list keeps.
bool is_loss(const SendLoss& loss);

// The line that tells the person of one lost send on the error output (pure; the end prefixes
// nothing to it).
std::string send_loss_line(const SendLoss& loss, EndWay way = EndWay::WindowClosed);

// The line that says where a record made once the window was gone put the file it set aside.
std::string set_aside_line(const std::string& kept_as);

}  // namespace zorvan::app
