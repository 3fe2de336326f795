#include "server_api/api_error.hpp"

#include "base/text.hpp"

namespace zorvan::api {

ApiError network_error(std::string text, bool body_sent) {
    return ApiError{ApiError::Network{std::move(text), body_sent}};
}

ApiError unexpected_answer(std::uint16_t status, std::string body, bool body_sent) {
    return ApiError{ApiError::Unexpected{std::move(body), status, false, body_sent}};
}

ApiError refused_record(std::uint16_t status, std::string description, bool body_sent) {
    return ApiError{ApiError::Unexpected{std::move(description), status, true, body_sent}};
}

ApiError encode_failure(const std::string& description) {
    return unexpected_answer(0, "cannot encode request: " + description);
}

std::string format_api_error(const ApiError& error) {
    if (const auto* e = std::get_if<ApiError::Network>(&error.value)) return "cannot reach the server: " + e->text;
    if (const auto* e = std::get_if<ApiError::Api>(&error.value)) {
        return e->message + " (" + e->code + ", HTTP " + std::to_string(e->status) + ")";
    }
    const auto& e = error.as<ApiError::Unexpected>();
    return "unexpected server response (HTTP " + std::to_string(e.status) + "): " + e.body;
}

std::string summarize_api_error(const ApiError& error) {
    if (error.is<ApiError::Network>()) return "network error";
    if (const auto* e = std::get_if<ApiError::Api>(&error.value)) {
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
    return "server";
}

FailureKind failure_kind_of(const ApiError& error) {
    if (error.is<ApiError::Network>()) return FailureKind::Network;
    if (const auto* e = std::get_if<ApiError::Unexpected>(&error.value)) {
        // A refused record reached us whole from the server itself: the connection is not at fault.
        if (e->record_refused) return FailureKind::BadAnswer;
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

ClassifiedFailure classify_api_error(const ApiError& error) {
    return ClassifiedFailure{failure_kind_of(error), format_api_error(error), std::nullopt};
}

}  // namespace zorvan::api
