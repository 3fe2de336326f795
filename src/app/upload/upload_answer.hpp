#pragma once
// What the answer to a scan upload that failed means for the report: api::failure_meaning's
// upload road (fail; ask, then withdraw; ask, then keep), in the upload step's words.
#include "server_api/api_error.hpp"

namespace zorvan::app {

enum class UploadAnswer {
    // Nothing of the report is at the server: it did not go out whole, or was refused (a 4xx,
    // whoever gave it, or a proxy's refusal). The failure is shown as it came.
    Failed,
    // The server's own error after the whole report went out (the API's envelope with a 5xx other
    // than 502 and 504). The server may still have kept the report: the record is kept, the
    // server asked, and a session it still has as "created" makes the send the failure it
    // answered (the record is taken out of the list again; sending again is safe).
    ServerError,
    // The whole report went out and no answer says it was not taken: the request limit, a dropped
    // or reset connection, an answer that could not be read, a page or a redirect (over https
    // only the server's side can give them; over plain http a portal or the server), a 5xx that
    // is not the API's envelope (a gateway's page, while the server may still take the report), a
    // 502 or 504 whoever wrote it, a 2xx that does not read as the upload's record. The record is
    // kept and stays not confirmed until the server says it holds the report.
    Unanswered,
};

UploadAnswer upload_answer_meaning(const api::ApiError& error);

}  // namespace zorvan::app
