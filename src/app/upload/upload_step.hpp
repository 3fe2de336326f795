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

// Whether an upload's failure leaves the report possibly at the server: the body went out whole
// and no readable success or refusal came (the request limit, a broken connection, an answer that
// could not be read or read as the upload's record, a server error), or a gateway answered 502 or
// 504 in the server's place. A 4xx says the report was refused (by the server, or by a proxy or
// gateway that did not pass it on). After a server error the server is asked before anything is
// recorded: a session it still has as "created" makes the send the failure it answered.
bool upload_unanswered(const api::ApiError& error);

// Asks the server again about a send whose upload got no usable answer (`check_send`): the same
// answer as the send's, settled when the server now holds the report; a send settled before is
// answered as it was settled. Fails when the session is not one of this run's such sends.
base::Result<SubmitResult, CommandFailure> check_unconfirmed_send(const AppHandle& app, AppState& state,
                                                                  const std::string& session_id);

// The settled answer of a send of this run that was first answered as not confirmed; none while
// the server has not said it holds the report (or for any other session).
std::optional<SubmitResult> settled_send(AppState& state, const std::string& session_id);

}  // namespace zorvan::app
