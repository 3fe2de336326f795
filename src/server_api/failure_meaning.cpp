#include "server_api/failure_meaning.hpp"

#include <cstdint>

namespace zorvan::api {

namespace {

using Came = ApiError::Unexpected::Came;

bool client_error(std::uint16_t s) { return s >= 400 && s <= 499; }
bool server_error(std::uint16_t s) { return s >= 500 && s <= 599; }
// A gateway that lost the server's answer or stopped waiting for it, whoever wrote the body.
bool gateway_lost(std::uint16_t s) { return s == 502 || s == 504; }

// An answer that is neither the API's record nor its envelope (a page, JSON that is not the
// envelope, a status the API never answers, a body that could not be read), by its status.
Reach not_the_apis(std::uint16_t status, bool body_sent, bool secure) {
    if (status == 407) return Reach::ProxyRefused;  // only a proxy asks for its own login
    if (client_error(status)) return Reach::Refused;
    // Before the body went out whole (or to a request without one) nothing was acted on.
    if (!body_sent) return Reach::Unusable;
    // A gateway's page may answer for a server still at work on the request.
    if (server_error(status)) return Reach::Lost;
    return secure ? Reach::Lost : Reach::Unusable;
}

Reach reach_of(const ApiError::Network& e) {
    if (e.stage == SendStage::NotMade) return Reach::NotSent;
    if (e.proxy_refused) return Reach::ProxyRefused;
    if (e.status != 0) return not_the_apis(e.status, e.body_sent, e.secure);
    if (e.stage == SendStage::NoConnection) return Reach::NotConnected;
    return e.body_sent ? Reach::Lost : Reach::CutOff;
}

Reach reach_of(const ApiError::Api& e) {
    if (client_error(e.status)) return Reach::Refused;
    if (gateway_lost(e.status) && e.body_sent) return Reach::Lost;
    return Reach::ServerError;
}

Reach reach_of(const ApiError::Unexpected& e) {
    switch (e.came) {
        case Came::NotEncoded: return Reach::NotSent;
        case Came::Redirect:
            if (!e.body_sent) return Reach::Unusable;
            // Over plain http a portal sends the request to its own address; a redirect within
            // the server's origin, or any over https, came from the server's side.
            return !e.secure && e.elsewhere ? Reach::Unusable : Reach::Lost;
        case Came::BadRecord: return e.body_sent ? Reach::Lost : Reach::Unusable;
        case Came::Page:
        case Came::BadEnvelope:
        case Came::OddStatus: return not_the_apis(e.status, e.body_sent, e.secure);
    }
    return Reach::Lost;
}

bool secure_of(const ApiError& error) {
    if (const auto* e = std::get_if<ApiError::Network>(&error.value)) return e->secure;
    if (const auto* e = std::get_if<ApiError::Unexpected>(&error.value)) return e->secure;
    return false;  // the API's envelope: its own word on every route
}

bool another_route(const ApiError& error, Reach reach) {
    switch (reach) {
        case Reach::NotSent:
        case Reach::NotConnected:
        case Reach::CutOff:
        case Reach::ProxyRefused: return true;
        // A 5xx page stops the fallback: it answered for the server, or for the route's gateway.
        case Reach::Unusable: return !server_error(error.status());
        // The API's refusal stands on every route; so does any refusal after a whole body over https.
        case Reach::Refused: return !error.is<ApiError::Api>() && !(error.body_sent() && secure_of(error));
        case Reach::ServerError:
        case Reach::Lost: return false;
    }
    return false;
}

UploadRoad upload_road(const ApiError& error, Reach reach) {
    if (!error.body_sent()) return UploadRoad::Fail;
    switch (reach) {
        case Reach::ServerError: return UploadRoad::AskThenWithdraw;
        case Reach::Lost:
        // Over plain http after the whole report: a portal's answer, or the server's own.
        case Reach::Unusable: return UploadRoad::AskThenKeep;
        case Reach::NotSent:
        case Reach::NotConnected:
        case Reach::CutOff:
        case Reach::ProxyRefused:
        case Reach::Refused: return UploadRoad::Fail;
    }
    return UploadRoad::AskThenKeep;
}

FailureKind kind_of(const ApiError& error) {
    if (error.is<ApiError::Network>()) return FailureKind::Network;
    if (const auto* e = std::get_if<ApiError::Unexpected>(&error.value)) {
        // A refused record reached us whole from the server itself: the connection is not at fault.
        if (e->came == Came::BadRecord) return FailureKind::BadAnswer;
        return e->status >= 500 ? FailureKind::Server : FailureKind::Network;
    }
    // The code decides; the status of the refusal plays no part.
    const std::string& code = error.as<ApiError::Api>().code;
    if (code == "expired") return FailureKind::Expired;
    if (code == "rate_limited") return FailureKind::RateLimited;
    if (code == "invalid_code") return FailureKind::BadCode;
    if (code == "invalid_payload" || code == "no_device_identity") return FailureKind::Rejected;
    if (code == "upgrade_required") return FailureKind::Upgrade;
    return FailureKind::Server;
}

std::string http(std::uint16_t status) { return "HTTP " + std::to_string(status); }

// What came, in a few words, never quoting the body.
std::string what_came(const ApiError::Unexpected& e) {
    switch (e.came) {
        case Came::Page: return "a web page or other text (" + http(e.status) + ")";
        case Came::BadEnvelope: return "an error answer (" + http(e.status) + ") that is not the Zorvan API's";
        case Came::BadRecord: return "the server's answer (" + http(e.status) + ") does not read: " + e.body;
        case Came::Redirect:
            return std::string(e.elsewhere ? "a redirect to another address" : "a redirect") + " (" + http(e.status) +
                   "), not followed";
        case Came::OddStatus: return "an answer with " + http(e.status) + ", a status the Zorvan API never answers";
        case Came::NotEncoded: return e.body;
    }
    return e.body;
}

std::string what_came(const ApiError::Network& e) {
    if (e.status == 0) return e.text;
    return e.text + " (" + http(e.status) + ")";
}

template <class E>
std::string words_for(Reach reach, const E& e) {
    switch (reach) {
        case Reach::NotSent: return "the request could not be sent: " + what_came(e);
        case Reach::NotConnected: return "cannot reach the server: " + what_came(e);
        case Reach::CutOff: return "the connection broke off before the request was answered: " + what_came(e);
        case Reach::ProxyRefused:
            return std::string("the proxy refused the request (") + http(e.status) +
                   (e.status == 407 ? ": it asks for a login" : "") + "); nothing reached the server";
        case Reach::Unusable: return "not the server's answer: " + what_came(e);
        case Reach::Refused: return "refused: " + what_came(e);
        case Reach::ServerError: return "the server answered with an error: " + what_came(e);
        case Reach::Lost: return "the request went out whole and no usable answer came: " + what_came(e);
    }
    return what_came(e);
}

}  // namespace

const char* reach_name(Reach reach) {
    switch (reach) {
        case Reach::NotSent: return "notSent";
        case Reach::NotConnected: return "notConnected";
        case Reach::CutOff: return "cutOff";
        case Reach::ProxyRefused: return "proxyRefused";
        case Reach::Unusable: return "unusable";
        case Reach::Refused: return "refused";
        case Reach::ServerError: return "serverError";
        case Reach::Lost: return "lost";
    }
    return "lost";
}

FailureMeaning failure_meaning(const ApiError& error) {
    const Reach reach = std::visit([](const auto& e) { return reach_of(e); }, error.value);
    return FailureMeaning{reach, another_route(error, reach), kind_of(error), upload_road(error, reach)};
}

std::string failure_words(const ApiError& error) {
    if (error.is<ApiError::Api>()) return format_api_error(error);
    const Reach reach = failure_meaning(error).reach;
    if (const auto* e = std::get_if<ApiError::Network>(&error.value)) return words_for(reach, *e);
    return words_for(reach, error.as<ApiError::Unexpected>());
}

}  // namespace zorvan::api
