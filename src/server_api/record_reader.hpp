#pragma once
// Reads server records from the strict JSON reader's nodes. A record is declared once as a list
// of fields (name, required or optional, value reader) and read with the same rules everywhere:
//  - an object (keys exact, unknown keys skipped, a known key twice refused, the first absent
//    required key named in declaration order), or an array of exactly as many values as fields;
//  - a required field holds its type (null refused); an optional one may be absent or null;
//  - every failure carries the position where reading stopped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/result.hpp"

namespace zorvan::api {

template <class V>
using ValueReader = std::function<base::Result<V, base::JsonError>(const base::JsonNode&)>;

// "invalid type: {what the node is}, expected {expected}" at the node.
base::JsonError invalid_type(const base::JsonNode& node, std::string_view expected);

base::Result<std::string, base::JsonError> read_string(const base::JsonNode& node);
base::Result<bool, base::JsonError> read_bool(const base::JsonNode& node);
base::Result<std::uint64_t, base::JsonError> read_u64(const base::JsonNode& node);
base::Result<std::uint32_t, base::JsonError> read_u32(const base::JsonNode& node);
base::Result<std::int64_t, base::JsonError> read_i64(const base::JsonNode& node);
base::Result<double, base::JsonError> read_f64(const base::JsonNode& node);
// Any JSON value, as the generic value (keys sorted, a repeated key keeps its last value).
base::Result<nlohmann::json, base::JsonError> read_any(const base::JsonNode& node);

template <class V>
ValueReader<std::vector<V>> list_of(ValueReader<V> item) {
    return [item = std::move(item)](const base::JsonNode& node) -> base::Result<std::vector<V>, base::JsonError> {
        if (node.kind != base::JsonNode::Kind::Array) return base::make_err(invalid_type(node, "a sequence"));
        std::vector<V> out;
        out.reserve(node.items.size());
        for (const auto& element : node.items) {
            auto v = item(element);
            if (!v) return base::make_err(std::move(v).error());
            out.push_back(std::move(v).value());
        }
        return out;
    };
}

template <class T>
struct RecordField {
    std::string name;
    bool required = true;
    // Reads a value that is present (and, for an optional field, not null) into the record.
    std::function<std::optional<base::JsonError>(const base::JsonNode&, T&)> read;
};

template <class T, class V>
RecordField<T> required_field(std::string name, V T::*member, ValueReader<V> reader) {
    return RecordField<T>{std::move(name), true,
                          [member, reader = std::move(reader)](const base::JsonNode& node,
                                                               T& record) -> std::optional<base::JsonError> {
                              auto v = reader(node);
                              if (!v) return std::move(v).error();
                              record.*member = std::move(v).value();
                              return std::nullopt;
                          }};
}

template <class T, class V>
RecordField<T> optional_field(std::string name, std::optional<V> T::*member, ValueReader<V> reader) {
    return RecordField<T>{std::move(name), false,
                          [member, reader = std::move(reader)](const base::JsonNode& node,
                                                               T& record) -> std::optional<base::JsonError> {
                              auto v = reader(node);
                              if (!v) return std::move(v).error();
                              record.*member = std::move(v).value();
                              return std::nullopt;
                          }};
}

template <class T>
class RecordReader {
public:
    // name: how messages call the record ("struct ErrorBody").
    RecordReader(std::string name, std::vector<RecordField<T>> fields)
        : name_(std::move(name)), fields_(std::move(fields)) {}

    base::Result<T, base::JsonError> read(const base::JsonNode& node) const {
        using Kind = base::JsonNode::Kind;
        T record{};
        if (node.kind == Kind::Array) {
            if (node.items.size() != fields_.size()) {
                return base::make_err(base::error_at(node, "invalid length " + std::to_string(node.items.size()) +
                                                               ", expected " + name_ + " with " +
                                                               std::to_string(fields_.size()) + " elements"));
            }
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (!fields_[i].required && node.items[i].is_null()) continue;
                if (auto e = fields_[i].read(node.items[i], record)) return base::make_err(std::move(*e));
            }
            return record;
        }
        if (node.kind != Kind::Object) return base::make_err(invalid_type(node, name_));
        std::vector<bool> seen(fields_.size(), false);
        for (std::size_t m = 0; m < node.keys.size(); ++m) {
            const std::size_t f = index_of(node.keys[m]);
            if (f == fields_.size()) continue;
            const base::JsonNode& value = node.items[m];
            if (seen[f]) return base::make_err(base::error_at(value, "duplicate field `" + fields_[f].name + "`"));
            seen[f] = true;
            if (!fields_[f].required && value.is_null()) continue;
            if (auto e = fields_[f].read(value, record)) return base::make_err(std::move(*e));
        }
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            if (fields_[f].required && !seen[f]) {
                return base::make_err(base::error_at(node, "missing field `" + fields_[f].name + "`"));
            }
        }
        return record;
    }

    // Parses the text strictly, then reads the record.
    base::Result<T, base::JsonError> read_text(std::string_view text) const {
        auto node = base::parse_json(text);
        if (!node) return base::make_err(std::move(node).error());
        return read(node.value());
    }

    // For a record nested in another record or a list.
    ValueReader<T> value_reader() const {
        return [self = *this](const base::JsonNode& node) { return self.read(node); };
    }

private:
    std::size_t index_of(std::string_view key) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].name == key) return i;
        }
        return fields_.size();
    }

    std::string name_;
    std::vector<RecordField<T>> fields_;
};

}  // namespace zorvan::api
