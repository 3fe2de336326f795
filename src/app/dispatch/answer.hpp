#pragma once
// What a command body gives back: the JSON text to resolve the page's call with, or the JSON
// value to reject it with (a JSON text holding a plain failure text, or a CommandFailure
// object).
#include <string>
#include <string_view>

#include "app/state/command_failure.hpp"
#include "base/result.hpp"

namespace zorvan::app {

struct Rejection {
    std::string json;
    bool operator==(const Rejection&) const = default;
};

using Answer = base::Result<std::string, Rejection>;

// The JSON literal null, the answer of commands that answer nothing.
inline std::string null_json() { return "null"; }

// A rejection with a plain failure text, written as a JSON string.
Rejection reject_text(std::string_view text);

// A rejection with the CommandFailure object (keys detail, kind, report).
Rejection reject_failure(CommandFailure failure);

}  // namespace zorvan::app
