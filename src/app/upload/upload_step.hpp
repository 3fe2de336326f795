#pragma once
// The whole road of the page's submit: connect by creating an upload session (directly or
// through a proxy), scan the machine for that session with the raw data, upload the report,
// record the upload in the history, make the session the current one, and hand back the claim
// and grade. A failing server request may first go to the server as a problem report.
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/state/command_failure.hpp"
#include "app/state/running_sends.hpp"
#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "server_api/scan_upload.hpp"

namespace zorvan::app {

struct AppState;

struct SubmitResult {
    std::string claim_code;        // the upload answer's code when it has one, else the session's
    std::string claim_url;         // the session's
    std::string claim_expires_at;  // the upload answer's
    std::optional<std::string> grade_letter;
    std::optional<double> grade_score;
    bool grade_partial = false;
    bool via_proxy = false;  // the session's client was built with a proxy
    // Why the sent report's record could not be kept in the history; none when it was. The claim
    // code is then kept nowhere else, and the page says so.
    std::optional<std::string> history_error;
    // The name under which the record kept aside a file in the history's place that was not a
    // history; none when there was none. The page says so once.
    std::optional<std::string> history_kept_as;
    // The upload went out whole and no answer came, and the server could not yet say it holds the
    // report: it may have reached the server. The grade is then unknown (null), the claim is the
    // session's, and the record (when kept) is marked as not confirmed.
    bool unconfirmed = false;
    std::string session_id;  // the session the claim belongs to
    bool operator==(const SubmitResult&) const = default;
};

template <base::FieldsOf<SubmitResult> R, class F>
void describe(R& r, F&& f) {
    f("claimCode", r.claim_code);
    f("claimUrl", r.claim_url);
    f("claimExpiresAt", r.claim_expires_at);
    f("gradeLetter", r.grade_letter);
    f("gradeScore", r.grade_score);
    f("gradePartial", r.grade_partial);
    f("viaProxy", r.via_proxy);
    f("historyError", r.history_error);
    f("historyKeptAs", r.history_kept_as);
    f("unconfirmed", r.unconfirmed);
    f("sessionId", r.session_id);
}

// The page's answer: every field, compact.
std::string write_submit_result(const SubmitResult& result);

// "None", or "Some(" + the value + ")": the letter quoted with escapes, the score as the
// shortest text that reads back, always with a fraction or an exponent.
std::string optional_letter_text(const std::optional<std::string>& letter);
std::string optional_score_text(const std::optional<double>& score);

// The step; runs on a task worker and awaits its blocking pieces one after another. `send`, when
// given, hears the claim as soon as the server gives it, so the program's end can say it should
// the send not finish in time.
base::Result<SubmitResult, CommandFailure> upload_report(const AppHandle& app, AppState& state,
                                                         RunningSends::Guard* send = nullptr);

// Whether an upload's failure leaves the report possibly at the server: the body went out whole
// and no usable answer came (the request limit, a broken connection, an unreadable answer), or a
// gateway answered 502 or 504 in the server's place.
bool upload_unanswered(const api::ApiError& error);

// Asks the server again about a send whose upload got no answer (`check_send`): the same answer
// as the send's, settled when the server now holds the report. Fails when the session is not one
// of this run's unconfirmed sends.
base::Result<SubmitResult, CommandFailure> check_unconfirmed_send(const AppHandle& app, AppState& state,
                                                                  const std::string& session_id);

}  // namespace zorvan::app
