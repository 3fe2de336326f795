#pragma once
// The page's answer to a send (`submit`, `check_send`, `send_outcome`): the claim, the grade, and
// what became of the send's record.
#include <memory>
#include <optional>
#include <string>

#include "base/record_fields.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_error.hpp"
#include "server_api/session_status.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::app {

struct SubmitResult {
    std::string claim_code;  // the upload answer's code when it has one, else the session's
    std::string claim_url;   // the session's
    // The upload answer's; when that answer was lost, the session's, until a status that says the
    // server holds the report gives its own (the server's latest word).
    std::string claim_expires_at;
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
    // The upload went out whole and no usable answer came, and the server could not yet say it
    // holds the report: it may have reached the server. The grade is then unknown (null), the
    // claim is the session's, and the record (when kept) is marked as not confirmed.
    bool unconfirmed = false;
    std::string session_id;  // the session the claim belongs to
    // The server holds the report but its answer to the upload, with the grade, never came: the
    // grade is not known here (null), not missing from the report.
    bool grade_unknown = false;
    // The report's record is in the history but still marked as not confirmed: the change that
    // settles it could not be saved (why). A later refresh of the list settles it.
    std::optional<std::string> record_not_settled;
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
    f("gradeUnknown", r.grade_unknown);
    f("recordNotSettled", r.record_not_settled);
}

// The page's answer: every field, compact.
std::string write_submit_result(const SubmitResult& result);

// A send of this run whose upload got no usable answer, kept for `check_send`: its session (asked
// through its own client) and its answer, settled once the server says it holds the report. The
// status that settled it is kept too: a settle whose save failed is saved again from it, without
// asking the server again.
struct UnconfirmedSend {
    std::shared_ptr<const api::UploadSession> session;
    SubmitResult result;
    std::optional<api::SessionStatus> settled_by;
    // The upload was answered with the server's own error, and the server could not be asked yet:
    // once it says the session is still "created", the send ends as that failure would have, with
    // its record taken out of the list and its problem report (with the scan report).
    std::optional<api::ApiError> server_error;
    std::shared_ptr<const scanner::ScanReport> report;
};

}  // namespace zorvan::app
