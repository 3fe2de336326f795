#include "app/state/log.hpp"

#include <cctype>

#include "app/state/app_state.hpp"
#include "app/state/now.hpp"

namespace zorvan::app {

std::string format_log_line(std::uint64_t unix_seconds, std::string_view message) {
    std::string line = "[" + std::to_string(unix_seconds) + "] ";
    line.append(message);
    line.push_back('\n');
    return line;
}

void append_log_str(AppState& state, std::string_view message) {
    const std::uint64_t seconds = unix_seconds_now(state.clock);
    auto log = state.log.lock_unpoisoned();
    if (!log) return;
    (*log)->append(format_log_line(seconds, message));
}

void append_log(AppState& state, std::string message) { append_log_str(state, message); }

namespace {

// Where the authority of an address starts: after "scheme:" and its slashes. An address
// without them ("user:secret@host:8443") still reaches the server, the HTTP client taking it
// as http, so its authority starts at the beginning.
std::size_t authority_start(std::string_view url) {
    std::size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    if (i == 0 || i + 1 >= url.size() || url[i] != ':' || url[i + 1] != '/') return 0;
    ++i;
    while (i < url.size() && url[i] == '/') ++i;
    return i;
}

}  // namespace

std::string redact_url_credentials(std::string_view url) {
    const auto start = authority_start(url);
    auto end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos) end = url.size();
    const auto at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, start));
    out.append(url.substr(start + at + 1));
    return out;
}

}  // namespace zorvan::app
