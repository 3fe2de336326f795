#pragma once
// submit_screen_test: the page's screen-test record, sent into the session the last successful
// submit stored. Never with a problem report: the seller can send it again.
#include <cstddef>

#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/state/command_failure.hpp"
#include "base/result.hpp"

namespace zorvan::app {

// The number of marks for the log line: the length of `defects` when the value is an object
// holding an array there; 0 otherwise. The value itself is never checked.
std::size_t count_marks(const nlohmann::json& test);

// Sends the value unchanged; logs "screen test sent ({n} marks)" or "screen test failed: {summary}".
// Fails with kind "server" and "nothing uploaded" before any submit, and with the poisoned-lock
// or task failure, all without a log line.
base::Result<base::Unit, CommandFailure> submit_screen_test(const AppHandle& app, nlohmann::json test);

}  // namespace zorvan::app
