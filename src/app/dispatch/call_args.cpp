/*
 * Reads one call's named arguments from the parsed JSON and words each failure as the host's
 * argument error. Every accessor goes through find, which looks only inside an object and returns
 * the last member with the key; a missing key, a wrong kind or a wrong array element each become
 * an invalid-args text naming the command and key.
 */
#include "app/dispatch/call_args.hpp"

#include "base/json_writer.hpp"

namespace zorvan::app {

namespace {

// A number is named as the generic value writes it ("1e2" reads "100.0"), the form the page's
// arguments have always been judged in; every other kind by its name.
std::string found_text(const base::JsonNode& node) {
    if (node.kind == base::JsonNode::Kind::Number) return "number " + base::write_value(base::to_value(node));
    return node.kind_name();
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key);
    text.append("` for command `");
    text.append(command);
    text.append("`: ");
    text.append(reason);
    return text;
}

CallArgs::CallArgs(std::string command, base::JsonPart arguments)
    : command_(std::move(command)), arguments_(std::move(arguments)) {}

const base::JsonNode* CallArgs::find(std::string_view key) const {
    const base::JsonNode& object = arguments_.node();
    if (object.kind != base::JsonNode::Kind::Object) return nullptr;
    // Scanning from the end makes a duplicate key resolve to its last occurrence: with
    // {"url":"a","url":"b"} the lookup gives "b".
    for (std::size_t i = object.keys.size(); i-- > 0;) {
        if (object.keys[i] == key) return &object.items[i];
    }
    return nullptr;
}

std::string CallArgs::missing(std::string_view key) const {
    // The key shows twice in the final text: once in the invalid-args prefix and again in this
    // reason.
    std::string reason = "command " + command_ + " missing required key ";
    reason.append(key);
    return invalid_args_text(command_, key, reason);
}

base::Result<std::string, std::string> CallArgs::text(std::string_view key) const {
    const base::JsonNode* node = find(key);
    if (!node) return base::make_err(missing(key));
    if (node->kind != base::JsonNode::Kind::String)
        return base::make_err(
            invalid_args_text(command_, key, "invalid type: " + found_text(*node) + ", expected a string"));
    return node->text.str();
}

base::Result<std::optional<std::vector<std::string>>, std::string> CallArgs::optional_texts(
    std::string_view key) const {
    const base::JsonNode* node = find(key);
    // Absent and explicit null both give an empty optional, not an error; an empty array gives a
    // present, empty list.
    if (!node || node->kind == base::JsonNode::Kind::Null) return std::optional<std::vector<std::string>>{};
    if (node->kind != base::JsonNode::Kind::Array)
        return base::make_err(
            invalid_args_text(command_, key, "invalid type: " + found_text(*node) + ", expected a sequence"));
    std::vector<std::string> texts;
    for (const base::JsonNode& item : node->items) {
        // The first element that is not a string fails the whole list, and the texts gathered so
        // far are dropped.
        if (item.kind != base::JsonNode::Kind::String)
            return base::make_err(
                invalid_args_text(command_, key, "invalid type: " + found_text(item) + ", expected a string"));
        texts.push_back(item.text.str());
    }
    return std::optional<std::vector<std::string>>(std::move(texts));
}

base::Result<nlohmann::json, std::string> CallArgs::value(std::string_view key) const {
    const base::JsonNode* node = find(key);
    if (!node) return base::make_err(missing(key));
    // Unlike the text accessors, no kind is checked, so null or any other value passes through
    // converted.
    return base::to_value(*node);
}

}  // namespace zorvan::app
