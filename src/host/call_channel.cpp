#include "host/call_channel.hpp"

#include <optional>

#include "app/dispatch/call.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace zorvan::host {
namespace {

// The first key an object anywhere in the value names twice. Nesting is bounded by the reader.
std::optional<std::string> repeated_key(const base::JsonNode& node) {
    if (node.kind == base::JsonNode::Kind::Object && node.keys.size() > 1) {
        if (auto key = node.duplicate_key()) return key;
    }
    for (const auto& item : node.items) {
        if (auto key = repeated_key(item)) return key;
    }
    return std::nullopt;
}

// UTF-16 units of valid UTF-8: one per character, two for one past U+FFFF (a four-byte form).
std::size_t utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0U) != 0x80U) units += byte >= 0xF0U ? 2 : 1;
    }
    return units;
}

}  // namespace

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
    // The page's JSON reading keeps the last of two equal keys and a command may read the first:
    // a call that names one twice could run as something the page did not mean.
    if (auto key = repeated_key(root))
        return base::make_err("malformed call: duplicate key `" + app::echoed_name(*key) + "`");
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

base::Result<PageCall, std::string> read_posted_call(std::string_view converted, std::size_t posted_units) {
    if (utf16_units(converted) != posted_units)
        return base::make_err(std::string("malformed call: holds a lone surrogate"));
    return parse_page_call(converted);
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
