#include "app/upload/upload_step.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

#include "app/history/history_store.hpp"
#include "app/history/status_update.hpp"
#include "app/publication/publication_steps.hpp"
#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "app/state/now.hpp"
#include "app/steps/blocking_step.hpp"
#include "app/steps/failures.hpp"
#include "app/upload/problem_report.hpp"
#include "app/upload/scan_step.hpp"
#include "app/upload/upload_answer.hpp"
#include "app/upload/withdrawn_record.hpp"
#include "base/record_writer.hpp"
#include "base/text.hpp"
#include "server_api/server_address.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::app {

namespace {

// Shortest digits that read back as the same value; exponent form from 1e16 up and below
// 1e-4, else a plain decimal that always shows a fraction.
std::string score_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(v);
    const bool exponent = magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-4);
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, v,
                                    exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, done.ptr);
    if (exponent) {
        // "1.5e+20" / "1e-05" become "1.5e20" / "1e-5".
        const auto e = text.find('e');
        return text.substr(0, e) + "e" + std::to_string(std::atoi(text.c_str() + e + 1));
    }
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

Entry history_entry(const std::string& base_text, const api::CreatedSession& created, const SubmitResult& result,
                    const scanner::IdentityInfo& identity, std::uint64_t sent_at) {
    Entry e;
    e.session_id = created.session_id;
    e.server = base_text;
    e.upload_token = created.upload_token;
    e.sent_at = sent_at;
    e.manufacturer = identity.manufacturer;
    e.model = identity.model;
    e.grade_letter = result.grade_letter;
    e.grade_score = result.grade_score;
    e.claim_code = result.claim_code;
    e.claim_url = result.claim_url;
    e.claim_expires_at = result.claim_expires_at;
    e.certificate_url = std::nullopt;
    e.public_id = std::nullopt;
    e.expired = false;
    e.unconfirmed = result.unconfirmed;
    return e;
}

// Keeps the send's record; a record that cannot be kept is said in the answer and the log.
void keep_record(const AppHandle& app, AppState& state, Entry entry, RunningSends::Guard* send, SubmitResult& result) {
    auto recorded = run_blocking_step([&app, send, entry = std::move(entry)]() mutable {
        return record_sent_report(app, std::move(entry), [send](const std::string& why) {
            if (send) send->record_waits(why);
        });
    });
    if (!recorded) {
        append_log(state, "history not saved: " + recorded.error().detail);
        result.history_error = recorded.error().detail;
    } else if (const auto& saved = recorded.value(); !saved) {
        append_log(state, "history not saved: " + saved.error().kind_text());
        result.history_error = saved.error().describe();
    } else {
        result.history_kept_as = saved.value().kept_as;
        if (send) send->recorded(result.history_kept_as);
    }
}

// The session's status through its own client, or why no usable answer came (the failure of the
// question, classified as every server failure is).
base::Result<api::SessionStatus, CommandFailure> ask_status(AppState& state,
                                                            std::shared_ptr<const api::UploadSession> session) {
    auto task = run_blocking_step([share = std::move(session)]() mutable { return api::run_session_status(share); });
    if (!task) return base::make_err(std::move(task).error());
    auto status = std::move(task).value();
    if (!status) {
        append_log(state, "session status unknown: " + api::summarize_api_error(status.error()));
        return base::make_err(failure_of(status.error()));
    }
    append_log(state, "session status " + std::string(api::to_text(status.value().status)));
    return std::move(status).value();
}

bool server_holds_report(const api::SessionStatus& status) {
    return status.status == api::SessionState::Uploaded || status.status == api::SessionState::Published;
}

// The claim of a send whose upload got no usable answer, before the server is asked: the
// session's code and link, no grade, not confirmed.
SubmitResult unanswered_result(const api::CreatedSession& c, bool via_proxy) {
    SubmitResult result;
    result.claim_code = c.claim_code;
    result.claim_url = c.claim_url;
    result.claim_expires_at = c.claim_expires_at;
    result.via_proxy = via_proxy;
    result.unconfirmed = true;
    result.session_id = c.session_id;
    return result;
}

// Saves the status that settles a send into its record; why not, or none when saved (or when no
// record has the session any more: nothing is left to settle).
std::optional<std::string> save_settle(const AppHandle& app, AppState& state, const std::string& session_id,
                                       const api::SessionStatus& status) {
    const auto path = history_path(app);
    if (!path) return "the history's folder is not known";
    if (auto settled = apply_status_to_history(app, *path, session_id, status); !settled) {
        append_log(state, "history not saved: " + settled.error().describe());
        return settled.error().describe();
    }
    return std::nullopt;
}

// The server said it holds a report whose upload got no usable answer: the answer becomes a sent
// report whose grade is not known here, with the claim expiry the status gives (the server's
// latest word), and its record (when one was kept) is settled with the status. A settle that
// cannot be saved leaves the record in the list as not confirmed: said.
SubmitResult settle_held(const AppHandle& app, AppState& state, SubmitResult unconfirmed,
                         const api::SessionStatus& status) {
    SubmitResult result = std::move(unconfirmed);
    result.unconfirmed = false;
    result.grade_unknown = true;
    result.claim_expires_at = status.claim_expires_at;
    result.record_not_settled = std::nullopt;
    if (result.history_error) return result;  // no record to settle: the note of its loss stays
    result.record_not_settled = save_settle(app, state, result.session_id, status);
    return result;
}

// A server error to the upload (a 5xx other than a gateway's 502 or 504), and the session still
// "created": the report is not there, and the send is the failure it answered (sending again is
// safe). The record kept as not confirmed is taken out of the list again, if it is still the one
// written; a removal that fails leaves it there (nothing else is lost) and the failure says so.
// None when a status asked meanwhile (another copy's, or a refresh) confirmed the record: the
// server holds the report after all, so the send is no failure that may be sent again; it stays
// not confirmed, as after a lost answer, until asked again.
std::optional<CommandFailure> server_error_not_held(const AppHandle& app, AppState& state,
                                                    const std::shared_ptr<const api::UploadSession>& session,
                                                    const scanner::ScanReport& report, const api::ApiError& error,
                                                    const SubmitResult& kept, RunningSends::Guard* send) {
    std::optional<std::string> not_removed;
    bool listed = false;
    // Without a data folder no record was written (nor any when its keeping failed).
    const auto path = history_path(app);
    if (path && !kept.history_error) {
        auto withdrawn = run_blocking_step(
            [&app, &path, &kept] { return withdraw_unconfirmed_record(app, *path, kept.session_id, kept.claim_code); });
        if (!withdrawn) {
            not_removed = withdrawn.error().detail;
        } else if (const auto& done = withdrawn.value(); !done) {
            not_removed = done.error().describe();
        } else {
            switch (done.value()) {
                case Withdrawal::Removed:
                    append_log(state, "the record kept as not confirmed was taken out of the history again");
                    break;
                case Withdrawal::Confirmed:
                    append_log(state,
                               "the record kept as not confirmed was confirmed meanwhile: the server holds the "
                               "report after all, and the record stays");
                    if (send) send->uploaded({kept.session_id, kept.claim_code, kept.claim_url});
                    return std::nullopt;
                case Withdrawal::Gone:
                    append_log(state, "the record kept as not confirmed was no longer in the history");
                    break;
                case Withdrawal::ChangedMeanwhile:
                    listed = true;
                    append_log(state, "the record kept as not confirmed was changed meanwhile and stays as it is");
                    break;
            }
        }
        if (not_removed) {
            listed = true;
            append_log(state, "history not saved: the record kept as not confirmed stays: " + *not_removed);
        }
    }
    if (send) send->not_held(listed);
    CommandFailure failure = failed_server_step(app, "upload failed: ", "upload", error, session, &report);
    if (not_removed) {
        failure.detail += "; the report's record could not be taken out of the list of sent reports (" + *not_removed +
                          "): it stays there marked not confirmed";
    }
    return failure;
}

// After an upload that went out whole and got no usable answer, or a server error. The
// record comes first, marked as not confirmed, so that the claim code outlives whatever happens
// while the server is asked (the question may take the request's whole limit, and the program
// may be killed meanwhile). Then the server is asked, once, whether it holds the report: when it
// does, the send ends as a sent report whose grade is not known and its record is settled; after
// a server error a session still "created" makes the send that failure (unless a status asked
// meanwhile confirmed its record). Otherwise the send stays not confirmed. Either way but the
// failure, the send is kept for `check_send`.
base::Result<SubmitResult, CommandFailure> settle_unanswered(const AppHandle& app, AppState& state,
                                                             const std::shared_ptr<const api::UploadSession>& session,
                                                             const std::string& base_text,
                                                             const scanner::ScanReport& report, bool via_proxy,
                                                             RunningSends::Guard* send, const api::ApiError& error,
                                                             UploadAnswer meaning) {
    const api::CreatedSession& c = session->created;
    if (send) send->upload_unanswered();
    SubmitResult result = unanswered_result(c, via_proxy);
    keep_record(app, state, history_entry(base_text, c, result, report.identity, unix_ms_now(app.platform().clock)),
                send, result);

    const auto status = ask_status(state, session);
    if (meaning == UploadAnswer::ServerError && status && status.value().status == api::SessionState::Created) {
        if (auto failed = server_error_not_held(app, state, session, report, error, result, send))
            return base::make_err(std::move(*failed));
    }
    std::optional<api::SessionStatus> settled_by;
    if (status && server_holds_report(status.value())) {
        if (send) send->uploaded({c.session_id, result.claim_code, result.claim_url});
        result = settle_held(app, state, std::move(result), status.value());
        settled_by = status.value();
    }
    if (auto waiting = lock_state(state.unconfirmed)) {
        UnconfirmedSend kept{session, result, settled_by, std::nullopt, nullptr};
        // The server's own error whose question went unanswered: a later "created" still ends
        // the send as that error would have.
        if (meaning == UploadAnswer::ServerError && !status) {
            kept.server_error = error;
            kept.report = std::make_shared<const scanner::ScanReport>(report);
        }
        (*waiting.value())[c.session_id] = std::move(kept);
    }
    if (!result.unconfirmed) {
        auto current = lock_state(state.session);
        if (!current) return base::make_err(std::move(current).error());
        *current.value() = session;
    }
    return result;
}

}  // namespace

std::string write_submit_result(const SubmitResult& r) { return base::json_text(r); }

std::string optional_letter_text(const std::optional<std::string>& letter) {
    return letter ? "Some(" + base::quoted_for_log(*letter) + ")" : "None";
}

std::string optional_score_text(const std::optional<double>& score) {
    return score ? "Some(" + score_text(*score) + ")" : "None";
}

base::Result<SubmitResult, CommandFailure> upload_report(const AppHandle& app, AppState& state,
                                                         RunningSends::Guard* send) {
    using base::make_err;
    win::Platform& platform = app.platform();

    // Where to, and the user's proxy. The address may carry credentials: never logged.
    api::ConnectionRoutes routes = api::connection_routes(platform.environment, platform.user_proxy);
    const std::string base_text = routes.base;
    append_log(state, "connecting to " + base::escaped_for_log(api::redact_url_credentials(base_text)));

    // The session, direct first, then through the proxies.
    auto created_task = run_blocking_step([&platform, routes = std::move(routes)]() mutable {
        return api::run_session_create(platform.environment, std::move(routes.base), std::move(routes.proxies));
    });
    if (!created_task) return make_err(std::move(created_task).error());
    auto created = std::move(created_task).value();
    if (!created) {
        return make_err(failed_server_step(app, "connect failed: ", "connect", created.error(), nullptr, nullptr));
    }
    api::Routed<api::CreatedSession> routed = std::move(created).value();

    if (send) send->claimed({routed.answer.session_id, routed.answer.claim_code, routed.answer.claim_url});

    // The way that answered is the way the upload takes.
    const bool via_proxy = routed.client.has_proxy();
    append_log(state, std::string("connected (") + (via_proxy ? "proxy" : "direct") + "); session " +
                          base::escaped_for_log(routed.answer.session_id));

    // The scan for this session, raw data included.
    auto scanned = scan_for_upload(app, routed.answer.session_id, routed.answer.nonce);
    if (!scanned) return make_err(task_failure(std::move(scanned).error()));
    const scanner::ScanReport report = std::move(scanned).value();

    // The session record, and the upload through its client.
    auto session = std::make_shared<const api::UploadSession>(
        api::UploadSession{std::move(routed.client), std::move(routed.answer)});
    if (send) send->upload_begun();
    auto uploaded_task = run_blocking_step([report_copy = report, share = session]() mutable {
        return api::run_scan_upload(std::move(report_copy), std::move(share));
    });
    if (!uploaded_task) return make_err(std::move(uploaded_task).error());
    auto uploaded = std::move(uploaded_task).value();
    if (!uploaded) {
        const UploadAnswer meaning = upload_answer_meaning(uploaded.error());
        if (meaning == UploadAnswer::Failed) {
            return make_err(failed_server_step(app, "upload failed: ", "upload", uploaded.error(), session, &report));
        }
        // The report went out whole and no usable answer came back, or a server error: the
        // server may have taken it. Not a failure to connect: the claim code is kept, and the
        // server is asked.
        append_log(state, std::string(meaning == UploadAnswer::ServerError ? "upload answered with a server error: "
                                                                           : "upload unanswered: ") +
                              api::summarize_api_error(uploaded.error()) +
                              "; keeping its record as not confirmed and asking the server for the session's status");
        return settle_unanswered(app, state, session, base_text, report, via_proxy, send, uploaded.error(), meaning);
    }
    const api::UploadResult& answer = uploaded.value();

    // The grade, and the claim: the upload's own code when it gave one, else the session's.
    append_log(state, "uploaded; grade " + optional_letter_text(answer.grade.letter) + " (" +
                          optional_score_text(answer.grade.score) + ")");
    const api::CreatedSession& c = session->created;
    SubmitResult result;
    result.claim_code = answer.claim_code ? *answer.claim_code : c.claim_code;
    result.claim_url = c.claim_url;
    result.claim_expires_at = answer.claim_expires_at;
    result.grade_letter = answer.grade.letter;
    result.grade_score = answer.grade.score;
    result.grade_partial = answer.grade.partial;
    result.via_proxy = via_proxy;
    result.session_id = c.session_id;
    if (send) send->uploaded({c.session_id, result.claim_code, result.claim_url});

    // The history: same session replaced, newest first, within its limit. The record may wait for a
    // busy history, so it waits on the blocking pool, not in a task worker's place. The report is
    // sent all the same when its record cannot be kept; the answer says so, since the claim code
    // then lives only on the screen.
    keep_record(app, state, history_entry(base_text, c, result, report.identity, unix_ms_now(platform.clock)), send,
                result);

    // The session becomes the current one.
    {
        auto current = lock_state(state.session);
        if (!current) return make_err(std::move(current).error());
        *current.value() = session;
    }
    return result;
}

base::Result<SubmitResult, CommandFailure> check_unconfirmed_send(const AppHandle& app, AppState& state,
                                                                  const std::string& session_id) {
    std::optional<UnconfirmedSend> send;
    {
        auto waiting = lock_state(state.unconfirmed);
        if (!waiting) return base::make_err(std::move(waiting).error());
        const auto found = waiting.value()->find(session_id);
        if (found != waiting.value()->end()) send = found->second;
    }
    if (!send) {
        return base::make_err(
            CommandFailure{"server", "no send of this run waits for this session: " + session_id, std::nullopt});
    }
    if (!send->result.unconfirmed) {
        // Settled before: answered as it was, unless its settle could not be saved; that save is
        // tried again from the status that settled it (the server is not asked again).
        if (!send->result.record_not_settled || !send->settled_by) return send->result;
        SubmitResult result = send->result;
        result.record_not_settled = save_settle(app, state, session_id, *send->settled_by);
        auto waiting = lock_state(state.unconfirmed);
        if (!waiting) return base::make_err(std::move(waiting).error());
        SubmitResult& kept = (*waiting.value())[session_id].result;
        if (kept.record_not_settled) kept.record_not_settled = result.record_not_settled;
        return kept;
    }

    auto status = ask_status(state, send->session);
    if (!status) {
        // No usable answer to the question: nothing is known beyond what the send said; the page
        // says that asking failed, and why.
        CommandFailure failure = std::move(status).error();
        failure.detail = "the server could not be asked whether it holds the report: " + failure.detail;
        return base::make_err(std::move(failure));
    }
    if (send->server_error && status.value().status == api::SessionState::Created) {
        // The upload's answer was the server's own error, and the session is still "created":
        // the send ends as that answer would have ended it, and is no longer waited on (unless a
        // status asked meanwhile confirmed its record: then it stays not confirmed).
        if (auto failed = server_error_not_held(app, state, send->session, *send->report, *send->server_error,
                                                send->result, nullptr)) {
            failed->send_ended = true;
            if (auto waiting = lock_state(state.unconfirmed)) waiting.value()->erase(session_id);
            return base::make_err(std::move(*failed));
        }
    }
    if (!server_holds_report(status.value())) return send->result;

    // The server holds it: the record is settled, and the session becomes the current one.
    SubmitResult result = settle_held(app, state, send->result, status.value());
    {
        auto waiting = lock_state(state.unconfirmed);
        if (!waiting) return base::make_err(std::move(waiting).error());
        UnconfirmedSend& kept = (*waiting.value())[session_id];
        kept.result = result;
        kept.settled_by = status.value();
    }
    auto current = lock_state(state.session);
    if (!current) return base::make_err(std::move(current).error());
    *current.value() = send->session;
    return result;
}

std::optional<SubmitResult> settled_send(AppState& state, const std::string& session_id) {
    auto waiting = lock_state(state.unconfirmed);
    if (!waiting) return std::nullopt;
    const auto found = waiting.value()->find(session_id);
    if (found == waiting.value()->end() || found->second.result.unconfirmed) return std::nullopt;
    return found->second.result;
}

}  // namespace zorvan::app
