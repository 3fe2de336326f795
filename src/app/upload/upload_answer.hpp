#pragma once
// What the answer to a scan upload that failed means for the report: the one place that decides
// whether the report may be at the server, and so whether its claim code is kept and the server
// asked.
#include "server_api/api_error.hpp"

namespace zorvan::app {

enum class UploadAnswer {
    // The report did not go out whole, or was refused: a 4xx, whoever gave it (the server's own
    // refusal, or a proxy or gateway that did not pass the report on; a proxy asking for its
    // login answers 407). Nothing of it is at the server: the failure is shown as it came.
    Failed,
    // A server error after the whole report went out: a 5xx other than 502 and 504, in the API's
    // error body or not (an HTML 500 may be the server's own error page or that of a machine in
    // front of it; nothing tells them apart). Whoever gave it says the request ended there, not
    // that its answer was lost on the way, yet the server may have kept the report: the record is
    // kept, the server asked, and a session it still has as "created" makes the send the failure
    // it answered (the record is taken out of the list again; sending again is safe).
    ServerError,
    // The body went out whole and no usable answer came: the request limit, a dropped or reset
    // connection, an answer too large or not UTF-8, an answer below 400 that is not the API's (an
    // HTML page with 200, a 3xx) or a 2xx that does not read as the upload's record, and a 502 or
    // 504 (a gateway that lost the server's answer or stopped waiting for it, while the server may
    // still be taking the report). The record is kept and stays not confirmed until the server
    // says it holds the report, whatever the session's stage at the first question.
    Unanswered,
};

UploadAnswer upload_answer_meaning(const api::ApiError& error);

}  // namespace zorvan::app
