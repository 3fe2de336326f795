#pragma once
// What a failed server request means, decided in this one place from what the error carries:
// whether the body had gone out whole, whether it went over https, what came back (nothing, the
// API's error envelope, a record of the API that does not read, a web page or other body, a
// redirect) and the status's class. Every reader takes its answer here: the connection fallback
// (another route), the page (the request reached the server and its answer was lost), the upload
// (fail; ask, then withdraw; ask, then keep), the failure's kind and the words a person reads.
//
// Over https nothing is sent again after a whole body: once the handshake had checked the
// server's certificate, only the server's side can answer, whatever it answers. Over plain http a
// machine on the way (a captive portal) can answer in the server's place, with its own page or a
// redirect to its own address. A 4xx says the request was not acted on, whoever gave it; the API's
// envelope with a 5xx is the server's own word; any other 5xx after a whole body may be a
// gateway's (a 502 or 504 says outright that the server's answer was lost), while the server may
// still be working on the request.
#include <string>

#include "server_api/api_error.hpp"

namespace zorvan::api {

enum class Reach {
    NotSent,       // the request could not be made: nothing left the machine
    NotConnected,  // no connection to the server stood (its name, the connection, TLS)
    CutOff,        // the connection broke before the request went out whole, or before an answer
                   // began to a request without a body: nothing was acted on
    ProxyRefused,  // a proxy on the way refused the request (407: it asks for a login, or its
                   // tunnel refused): nothing reached the server
    Unusable,      // an answer came that cannot be the server's word, and nothing was acted on: a
                   // page or redirect before the whole body (or to a request without one), or over
                   // plain http after it (a captive portal), a redirect loop, a body not UTF-8
    Refused,       // a 4xx: the API's refusal, or one of a machine in front that did not pass it on
    ServerError,   // the API's envelope with a 5xx other than 502 and 504: the server's own error
    Lost,          // the body went out whole and no usable answer came: the server may have acted
};

// "notSent", "notConnected", "cutOff", "proxyRefused", "unusable", "refused", "serverError", "lost".
const char* reach_name(Reach reach);

// What a failed upload of a report does: the report's claim code is kept whenever the server may
// hold the report, until the server says.
enum class UploadRoad {
    // Nothing of the report is at the server: it did not go out whole, or was refused (by the
    // server, a gateway or a proxy). The failure is the send's outcome.
    Fail,
    // The server's own error after the whole report: the record is kept, the server asked, and a
    // session still "created" makes the send that failure (the record withdrawn again).
    AskThenWithdraw,
    // The whole report went out and no answer says it was not taken (an answer lost, or over
    // plain http one that may be a portal's or the server's): the record is kept, not confirmed,
    // until the server says it holds the report.
    AskThenKeep,
};

struct FailureMeaning {
    Reach reach = Reach::NotConnected;
    // Another route (a proxy) may cure it without doing anything twice.
    bool another_route = false;
    FailureKind kind = FailureKind::Server;
    UploadRoad upload = UploadRoad::Fail;
    // The request went out whole and no usable answer came: the server may have acted on it.
    bool answer_lost() const { return reach == Reach::Lost; }
    bool operator==(const FailureMeaning&) const = default;
};

FailureMeaning failure_meaning(const ApiError& error);

// What a person is told of the failure: true to what came, never a page's markup or a secret.
// For the API's envelope it is the display text (its message, code and status).
std::string failure_words(const ApiError& error);

}  // namespace zorvan::api
