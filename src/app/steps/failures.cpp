#include "app/steps/failures.hpp"

#include "server_api/failure_meaning.hpp"

namespace zorvan::app {

CommandFailure failure_of(const api::ApiError& error) {
    const api::FailureMeaning meaning = api::failure_meaning(error);
    CommandFailure failure{api::failure_kind_name(meaning.kind), api::failure_words(error), std::nullopt,
                           meaning.answer_lost()};
    failure.reach = api::reach_name(meaning.reach);
    return failure;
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
