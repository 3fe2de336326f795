#include "app/dispatch/call.hpp"

#include "base/json_writer.hpp"

namespace zorvan::app {

std::string not_found_text(std::string_view command) {
    std::string text = "Command ";
    text.append(command);
    text.append(" not found");
    return text;
}

void deliver_call(const CallHandler& handler, Call call) {
    if (handler && handler(call)) return;
    // Not taken: the handler left the call untouched.
    std::string json;
    base::append_json_string(json, not_found_text(call.command));
    call.responder.reject(std::move(json));
}

}  // namespace zorvan::app
