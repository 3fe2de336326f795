#pragma once
// The in-memory application log: one text in the state, one line per event. It never goes to a
// file; it leaves the process only inside a problem report.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvan::app {

struct AppState;

// "[{seconds}] {message}\n"; the message is kept as it is, line feeds included.
std::string format_log_line(std::uint64_t unix_seconds, std::string_view message);

// Appends one line stamped with the state's clock (read before the lock is taken). With the
// log lock poisoned the line is dropped without a word. Never fails. One job under two
// spellings: append_log_str writes the line from a text the caller keeps, append_log takes a
// text the caller built and hands it on; the line is the same.
void append_log(AppState& state, std::string message);
void append_log_str(AppState& state, std::string_view message);

}  // namespace zorvan::app
