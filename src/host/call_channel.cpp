#include "host/call_channel.hpp"

#include "app/dispatch/call.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace zorvan::host {

base::Result<PageCall, std::string> parse_page_call(std::string_view message) {
    // A message is read whole or not at all; one longer than any real call is not read.
    if (message.size() > kCallMessageLimit) {
        return base::make_err("malformed call: longer than " + std::to_string(kCallMessageLimit) + " bytes");
    }
    if (message.find('\0') != std::string_view::npos)
        return base::make_err(std::string("malformed call: holds a NUL byte"));
    auto parsed = base::parse_json(message);
    if (!parsed) return base::make_err("malformed call: " + parsed.error().describe());
    const auto& root = *parsed;
    if (root.kind != base::JsonNode::Kind::Object) return base::make_err(std::string("malformed call: not an object"));
    const auto* kind = root.find("kind");
    const auto* name = root.find("name");
    const auto* args = root.find("args");
    if (!kind || kind->kind != base::JsonNode::Kind::String || (kind->text != "invoke" && kind->text != "op"))
        return base::make_err(std::string("malformed call: unknown kind"));
    if (!name || name->kind != base::JsonNode::Kind::String)
        return base::make_err(std::string("malformed call: no name"));
    PageCall call{kind->text == "invoke" ? PageCall::Kind::Invoke : PageCall::Kind::Op, name->text, {}};
    if (args && !args->is_null()) {
        if (args->kind != base::JsonNode::Kind::Object)
            return base::make_err("invalid args for command " + app::echoed_name(name->text) + ": expected an object");
        call.args = base::JsonPart(*parsed, *args);
    }
    return call;
}

std::string answer_envelope(bool ok, std::string_view raw_json) {
    std::string out = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    out.append(raw_json);
    out.push_back('}');
    return out;
}

std::string error_value(std::string_view text) {
    std::string out;
    base::append_json_string(out, text);
    return out;
}

}  // namespace zorvan::host
