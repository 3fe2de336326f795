#pragma once
// An input/output failure of a file operation, as a value. Its two texts: the short kind
// ("permission denied") that log lines use, and the full text the page is shown
// ("Permission denied (os error 13)").
#include <string>
#include <system_error>

namespace zorvan::app {

struct IoError {
    int code = 0;             // the system's error number; 0 when there is none
    std::string description;  // used instead of the system message when code is 0

    static IoError from_errno(int err) { return IoError{err, {}}; }
    static IoError from(const std::error_code& ec) { return IoError{ec.value(), {}}; }

    // "permission denied", "entity not found", ...; "uncategorized error" for the rest.
    std::string kind_text() const;
    // The system's message for the code followed by " (os error N)", or the description.
    std::string describe() const;

    bool operator==(const IoError&) const = default;
};

}  // namespace zorvan::app
