#pragma once
// One call of the page as the host delivers it: the command name, the named arguments (the
// object as the host parsed it from the message), the calling window and the one-shot
// responder. The host builds a Call per message of its call channel and hands it to
// deliver_call.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/dispatch/responder.hpp"
#include "base/json_reader.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

struct Call {
    std::string command;
    base::JsonPart arguments;  // object of named arguments; anything else counts as no arguments
    win::Handle window = 0;    // native handle of the calling window; 0 when the host has none
    Responder responder;
};

// The command handler the host calls: true when it took the call (moving it away, to answer it),
// false when the name is unknown (the call is left as it was, for the caller to reject).
using CallHandler = std::function<bool(Call&)>;

// A name from the page, as an answer may repeat it: whole up to kEchoedNameChars characters,
// else its first kEchoedNameChars (cut at a character boundary) and "…". No real name comes
// near the bound; a longer one is not worth sending back whole.
inline constexpr std::size_t kEchoedNameChars = 64;
std::string echoed_name(std::string_view name);

// "Command " + name + " not found", the name as echoed_name gives it.
std::string not_found_text(std::string_view command);

// The host's side of one page call: hands it to the handler, and rejects it with the
// not-found text when the handler does not know the name.
void deliver_call(const CallHandler& handler, Call call);

}  // namespace zorvan::app
