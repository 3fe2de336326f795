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
#include "app/upload/submit_result.hpp"
#include "base/result.hpp"
#include "server_api/scan_upload.hpp"

namespace zorvan::app {

struct AppState;

// "None", or "Some(" + the value + ")": the letter quoted with escapes, the score as the
// shortest text that reads back, always with a fraction or an exponent.
std::string optional_letter_text(const std::optional<std::string>& letter);
std::string optional_score_text(const std::optional<double>& score);

// The step; runs on a task worker and awaits its blocking pieces one after another. `send`, when
// given, hears the claim as soon as the server gives it, so the program's end can say it should
// the send not finish in time.
base::Result<SubmitResult, CommandFailure> upload_report(const AppHandle& app, AppState& state,
                                                         RunningSends::Guard* send = nullptr);

// What a failed upload means is decided by api::failure_meaning (upload_answer.hpp names its
// roads). After an upload that went out whole with no usable answer, or the server's own error,
// the record is kept marked not confirmed before the server is asked about the session (once): a
// report the server holds settles the send (with the status's claim expiry); after the server's
// own error a session still "created" makes the send that failure and takes the record out of the
// list again (also when check_send finds it so later, the first question having gone unanswered).

// Asks the server again about a send whose upload got no usable answer (`check_send`): the same
// answer as the send's, settled when the server now holds the report. A send settled before is
// answered as it was settled without asking again; when that settle could not be saved, the save
// is tried again and the answer says its result. Fails when the session is not one of this run's
// such sends, when the question got no usable answer (kind and detail say why), and, with
// send_ended, when the server still has the session as "created" after its own error to the upload.
base::Result<SubmitResult, CommandFailure> check_unconfirmed_send(const AppHandle& app, AppState& state,
                                                                  const std::string& session_id);

// The settled answer of a send of this run that was first answered as not confirmed; none while
// the server has not said it holds the report (or for any other session).
std::optional<SubmitResult> settled_send(AppState& state, const std::string& session_id);

}  // namespace zorvan::app
