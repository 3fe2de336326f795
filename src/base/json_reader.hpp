#pragma once
// The strict JSON reader used for every document that comes from outside (server answers,
// the helper's pipe document, history.json). It keeps members in input order, repeated keys
// included, with the position where each value ended, so that record readers can name the
// exact fault: a byte-order mark, nesting deeper than kMaxDepth, and anything but JSON white
// space after the value are refused as ordinary decode failures.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace zorvan::base {

inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonError {
    std::string message;
    std::size_t line = 0;    // 1-based; 0 when the failure has no position
    std::size_t column = 0;  // bytes read on that line when reading stopped

    // "{message} at line {line} column {column}", or the message alone without a position.
    std::string describe() const;
};

struct JsonNode {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;               // String: the decoded text; Number: the literal as written
    std::vector<JsonNode> items;    // Array elements, or Object member values
    std::vector<std::string> keys;  // Object member keys, parallel to items
    std::size_t line = 1;           // position right after the value
    std::size_t column = 0;

    bool is_null() const { return kind == Kind::Null; }
    // Numbers: exact integer readings (a literal with fraction or exponent gives none).
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    std::optional<double> as_f64() const;
    // First member with that key, or null when absent.
    const JsonNode* find(std::string_view key) const;
    // First key that appears twice in this object (not nested ones).
    std::optional<std::string> duplicate_key() const;

    // Name of the kind for messages: "null", "a boolean", "a number", "a string", ...
    std::string kind_name() const;
};

Result<JsonNode, JsonError> parse_json(std::string_view text);

// Generic value: objects become ordered maps, a repeated key keeps its last value; integers
// stay integers (signed when negative, unsigned otherwise) when they fit in 64 bits.
nlohmann::json to_value(const JsonNode& node);

Result<nlohmann::json, JsonError> parse_json_value(std::string_view text);

JsonError error_at(const JsonNode& node, std::string message);

}  // namespace zorvan::base
