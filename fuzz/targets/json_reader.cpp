// The strict JSON reader on any bytes: no crash or sanitizer report, views consistent with
// their kinds, and every document it accepts also accepted by nlohmann-json with the same
// value (a differential check), and read back unchanged after our writer wrote it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"
#include "fuzz_check.hpp"

namespace {

using zorvan::base::JsonNode;

void walk(const JsonNode& node) {
    switch (node.kind) {
        case JsonNode::Kind::Object:
            FUZZ_CHECK(node.keys.size() == node.items.size());
            FUZZ_CHECK(node.text.empty());
            for (std::size_t i = 0; i < node.keys.size(); ++i) {
                FUZZ_CHECK(zorvan::base::is_valid_utf8(node.keys[i]));
                FUZZ_CHECK(node.find(node.keys[i]) != nullptr);
            }
            for (const JsonNode& item : node.items) walk(item);
            break;
        case JsonNode::Kind::Array:
            FUZZ_CHECK(node.keys.empty());
            FUZZ_CHECK(node.text.empty());
            for (const JsonNode& item : node.items) walk(item);
            break;
        case JsonNode::Kind::String:
            FUZZ_CHECK(node.items.empty() && node.keys.empty());
            FUZZ_CHECK(zorvan::base::is_valid_utf8(node.text));
            break;
        case JsonNode::Kind::Number:
            FUZZ_CHECK(node.items.empty() && node.keys.empty() && !node.text.empty());
            FUZZ_CHECK(node.as_f64().has_value());
            break;
        default: FUZZ_CHECK(node.items.empty() && node.keys.empty() && node.text.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = zorvan::base::parse_json(text);
    if (!doc.ok()) {
        FUZZ_CHECK(!doc.error().message.empty());
        return 0;
    }
    walk(doc.value());
    const nlohmann::json ours = zorvan::base::to_value(doc.value());
    const nlohmann::json theirs = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(!theirs.is_discarded());
    FUZZ_CHECK(ours == theirs);
    const auto again = zorvan::base::parse_json_value(zorvan::base::write_value(ours));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == ours);
    return 0;
}
