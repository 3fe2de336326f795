#include "app/steps/failures.hpp"

namespace zorvan::app {

namespace {

// The body went out whole and what came back cannot be used: nothing (reset, closed, timed out,
// unreadable), or an answer that is not a refusal (a redirect, a page, a 5xx, a 2xx that is not
// the record). A 4xx and the API's own refusals say the request was not acted on.
bool answer_lost(const api::ApiError& error) {
    const std::uint16_t status = error.status();
    return error.body_sent() && !error.is<api::ApiError::Api>() && (status < 400 || status > 499);
}

}  // namespace

CommandFailure failure_of(const api::ApiError& error) {
    api::ClassifiedFailure c = api::classify_api_error(error);
    return CommandFailure{c.kind_name(), std::move(c.detail), std::move(c.report), answer_lost(error)};
}

bool calls_for_problem_report(api::FailureKind kind) {
    // Every kind is listed, with no default: a kind added later does not compile until it is
    // decided here.
    switch (kind) {
        case api::FailureKind::RateLimited:
        case api::FailureKind::Network:
        case api::FailureKind::Upgrade:
        case api::FailureKind::BadCode: return false;
        case api::FailureKind::Server:
        case api::FailureKind::Expired:
        case api::FailureKind::Rejected:
        case api::FailureKind::BadAnswer: return true;
    }
    return true;  // not reached: the switch answers every kind
}

CommandFailure task_failure(std::string text) { return CommandFailure{"server", std::move(text), std::nullopt}; }

bool report_goes_with_problem_report(const api::ApiError& error) {
    const auto* api = std::get_if<api::ApiError::Api>(&error.value);
    return api == nullptr || api->code != "payload_too_large";
}

}  // namespace zorvan::app
