#include "app/state/log.hpp"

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

std::string redact_url_credentials(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    const auto authority_start = scheme_end + 3;
    auto authority_end = url.find_first_of("/?#", authority_start);
    if (authority_end == std::string_view::npos) authority_end = url.size();
    const auto authority = url.substr(authority_start, authority_end - authority_start);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, authority_start));
    out.append(url.substr(authority_start + at + 1));
    return out;
}

}  // namespace zorvan::app
