#pragma once
// The page's failure value for a server error, and the rule of which failures are worth a
// problem report: not those the user can cure or the report could not reach the server for.
#include "app/state/command_failure.hpp"
#include "server_api/api_error.hpp"

namespace zorvan::app {

// classify_api_error as the page's CommandFailure: kind, the display text, no report, and
// whether the request's body reached the server whole with no usable answer back (answer_lost).
CommandFailure failure_of(const api::ApiError& error);

// False for RateLimited, Network, Upgrade and BadCode.
bool calls_for_problem_report(api::FailureKind kind);

// A blocking step that failed as a task: kind "server" with the runtime's text, no report.
CommandFailure task_failure(std::string text);

// The scan goes with a problem report unless the server refused it for its size.
bool report_goes_with_problem_report(const api::ApiError& error);

}  // namespace zorvan::app
