#include "app/steps/failures.hpp"

namespace zorvan::app {

CommandFailure failure_of(const api::ApiError& error) {
    api::ClassifiedFailure c = api::classify_api_error(error);
    return CommandFailure{c.kind_name(), std::move(c.detail), std::move(c.report)};
}

bool calls_for_problem_report(const CommandFailure& failure) {
    return failure.kind != "rateLimited" && failure.kind != "network" && failure.kind != "upgrade" &&
           failure.kind != "badCode";
}

CommandFailure task_failure(std::string text) { return CommandFailure{"server", std::move(text), std::nullopt}; }

bool report_goes_with_problem_report(const api::ApiError& error) {
    const auto* api = std::get_if<api::ApiError::Api>(&error.value);
    return api == nullptr || api->code != "payload_too_large";
}

}  // namespace zorvan::app
