/*
 * Builds ApiError values from what happened on the wire and renders them as text. The builders
 * copy Wire's body_sent and secure into the chosen alternative. redirect_answer and refused_record
 * make Unexpected errors with a fixed Came, and encode_failure uses status 0 and a default Wire
 * because nothing was sent. format_api_error gives the display text and may quote the answer's
 * body, while summarize_api_error gives the log text and only escapes the server's error code.
 */
#include "server_api/api_error.hpp"

#include "base/text.hpp"

namespace zorvan::api {

ApiError network_error(std::string text, Wire wire) {
    // Only text, body_sent and secure are set; stage, status and proxy_refused keep their defaults
    // (NoConnection, 0, false).
    ApiError::Network e;
    e.text = std::move(text);
    e.body_sent = wire.body_sent;
    e.secure = wire.secure;
    return ApiError{std::move(e)};
}

ApiError unexpected_answer(std::uint16_t status, std::string body, ApiError::Unexpected::Came came, Wire wire) {
    // The fields go in declaration order: body, status, came, body_sent, secure, elsewhere;
    // elsewhere is always false here.
    return ApiError{ApiError::Unexpected{std::move(body), status, came, wire.body_sent, wire.secure, false}};
}

ApiError redirect_answer(std::uint16_t status, Wire wire, bool elsewhere) {
    return ApiError{ApiError::Unexpected{std::string(kRedirectNotFollowed), status,
                                         ApiError::Unexpected::Came::Redirect, wire.body_sent, wire.secure, elsewhere}};
}

ApiError refused_record(std::uint16_t status, std::string description, Wire wire) {
    return unexpected_answer(status, std::move(description), ApiError::Unexpected::Came::BadRecord, wire);
}

ApiError encode_failure(const std::string& description) {
    return unexpected_answer(0, "cannot encode request: " + description, ApiError::Unexpected::Came::NotEncoded);
}

std::string format_api_error(const ApiError& error) {
    if (const auto* e = std::get_if<ApiError::Network>(&error.value)) return "cannot reach the server: " + e->text;
    if (const auto* e = std::get_if<ApiError::Api>(&error.value)) {
        return e->message + " (" + e->code + ", HTTP " + std::to_string(e->status) + ")";
    }
    // With Network and Api handled, Unexpected is the only alternative left, so this as<> cannot
    // throw.
    const auto& e = error.as<ApiError::Unexpected>();
    return "unexpected server response (HTTP " + std::to_string(e.status) + "): " + e.body;
}

std::string summarize_api_error(const ApiError& error) {
    if (error.is<ApiError::Network>()) return "network error";
    if (const auto* e = std::get_if<ApiError::Api>(&error.value)) {
        // The code is escaped before it enters a log line, and the server's message is never
        // included.
        return "API error " + base::escaped_for_log(e->code) + " (HTTP " + std::to_string(e->status) + ")";
    }
    return "non-API response (HTTP " + std::to_string(error.as<ApiError::Unexpected>().status) + ")";
}

const char* failure_kind_name(FailureKind kind) {
    switch (kind) {
        case FailureKind::Network: return "network";
        case FailureKind::Server: return "server";
        case FailureKind::Expired: return "expired";
        case FailureKind::RateLimited: return "rateLimited";
        case FailureKind::BadCode: return "badCode";
        case FailureKind::Rejected: return "rejected";
        case FailureKind::Upgrade: return "upgrade";
        case FailureKind::BadAnswer: return "badAnswer";
    }
    // Reached only for a value outside the enumerators, which a cast can produce.
    return "server";
}

}  // namespace zorvan::api
