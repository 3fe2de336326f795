#pragma once
// The page's failure value for a server error, and the rule of which failures are worth a
// problem report: not those the user can cure or the report could not reach the server for.
#include "app/state/command_failure.hpp"
#include "server_api/api_error.hpp"

namespace zorvan::app {

// The page's CommandFailure of a server error, as api::failure_meaning reads it: the kind, the
// words a person reads (never a page's markup), no report, whether the request went out whole and
// its answer was lost, and how far it got (`reach`).
CommandFailure failure_of(const api::ApiError& error);

// False for RateLimited, Network, Upgrade and BadCode.
bool calls_for_problem_report(api::FailureKind kind);

// A blocking step that failed as a task: kind "server" with the runtime's text, no report.
CommandFailure task_failure(std::string text);

// The scan goes with a problem report unless the server refused it for its size.
bool report_goes_with_problem_report(const api::ApiError& error);

}  // namespace zorvan::app
