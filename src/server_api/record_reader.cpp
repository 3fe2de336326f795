/*
 * Provides the value readers that record fields are built from. Each reader checks the node's
 * kind, and for integers its literal text, before converting, and returns an error placed at the
 * node. A literal with a fraction or exponent is refused as the wrong type, while a whole number
 * out of range is refused as a wrong value, so messages tell the two apart. invalid_type is shared
 * with the header's templates.
 */
#include "server_api/record_reader.hpp"

namespace zorvan::api {

using base::JsonError;
using base::JsonNode;
using base::make_err;
using base::Result;

JsonError invalid_type(const JsonNode& node, std::string_view expected) {
    return base::error_at(node, "invalid type: " + node.kind_name() + ", expected " + std::string(expected));
}

namespace {

// "10" and "-3" pass; "1.0" and "1e3" fail even though their values are whole.
bool is_integer_text(const std::string& literal) { return literal.find_first_of(".eE") == std::string::npos; }

// A number of the right kind whose value does not fit: "invalid value", not "invalid type".
JsonError invalid_value(const JsonNode& node, std::string_view expected) {
    return base::error_at(node, "invalid value: " + node.kind_name() + ", expected " + std::string(expected));
}

}  // namespace

Result<std::string, JsonError> read_string(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::String) return make_err(invalid_type(node, "a string"));
    return node.text;
}

Result<bool, JsonError> read_bool(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::Bool) return make_err(invalid_type(node, "a boolean"));
    return node.boolean;
}

Result<std::uint64_t, JsonError> read_u64(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::Number || !is_integer_text(node.text)) return make_err(invalid_type(node, "u64"));
    const auto v = node.as_u64();
    if (!v) return make_err(invalid_value(node, "u64"));
    return *v;
}

Result<std::uint32_t, JsonError> read_u32(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::Number || !is_integer_text(node.text)) return make_err(invalid_type(node, "u32"));
    const auto v = node.as_u64();
    // "4294967296" reads as a u64 but exceeds 0xFFFFFFFF and gives invalid value, so the cast runs
    // only on values that fit.
    if (!v || *v > 0xFFFFFFFFull) return make_err(invalid_value(node, "u32"));
    return static_cast<std::uint32_t>(*v);
}

Result<std::int64_t, JsonError> read_i64(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::Number || !is_integer_text(node.text)) return make_err(invalid_type(node, "i64"));
    const auto v = node.as_i64();
    if (!v) return make_err(invalid_value(node, "i64"));
    return *v;
}

Result<double, JsonError> read_f64(const JsonNode& node) {
    // There is no text check here, so integer and fractional literals alike are read.
    if (node.kind != JsonNode::Kind::Number) return make_err(invalid_type(node, "f64"));
    const auto v = node.as_f64();
    if (!v) return make_err(invalid_value(node, "f64"));
    return *v;
}

// No kind check: every node becomes the generic value.
Result<nlohmann::json, JsonError> read_any(const JsonNode& node) { return base::to_value(node); }

}  // namespace zorvan::api
