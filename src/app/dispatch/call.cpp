/*
 * Forms the not-found text and hands each page call to the handler, rejecting any call it does not
 * take with that text as a JSON string.
 */
#include "app/dispatch/call.hpp"

#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zorvan::app {

std::string echoed_name(std::string_view name) {
    std::string shown = base::truncate_chars(name, kEchoedNameChars);
    // A shorter result can only come from the cut, so the ellipsis appears only when characters
    // were dropped.
    if (shown.size() < name.size()) shown.append("…");
    return shown;
}

std::string not_found_text(std::string_view command) {
    std::string text = "Command ";
    text.append(echoed_name(command));
    text.append(" not found");
    return text;
}

void deliver_call(const CallHandler& handler, Call call) {
    // An empty handler counts as not taking the call.
    if (handler && handler(call)) return;
    // Not taken: the handler left the call untouched.
    std::string json;
    base::append_json_string(json, not_found_text(call.command));
    call.responder.reject(std::move(json));
}

}  // namespace zorvan::app
