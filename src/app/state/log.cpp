/*
 * Formats stamped log lines and appends them to the state's in-memory log text.
 */
#include "app/state/log.hpp"

#include "app/state/app_state.hpp"
#include "app/state/now.hpp"

namespace zorvan::app {

// For 42 and "ready" the line is "[42] ready\n".
std::string format_log_line(std::uint64_t unix_seconds, std::string_view message) {
    std::string line = "[" + std::to_string(unix_seconds) + "] ";
    line.append(message);
    line.push_back('\n');
    return line;
}

void append_log_str(AppState& state, std::string_view message) {
    const std::uint64_t seconds = unix_seconds_now(state.clock);
    // Only the append happens under the log lock, so no other lock is taken while it is held.
    auto log = state.log.lock_unpoisoned();
    if (!log) return;
    (*log)->append(format_log_line(seconds, message));
}

void append_log(AppState& state, std::string message) { append_log_str(state, message); }

}  // namespace zorvan::app
