#pragma once
// The two JSON forms of any record with a field list (record_fields.hpp): the text with its
// keys in declared order, written by our JsonWriter, and the generic value, whose objects keep
// their keys in ascending byte order. Values: records as objects, vectors as arrays, absent
// optionals as null, enumerations as the text their `to_text` gives, generic values as they are.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"
#include "base/record_fields.hpp"

namespace zorvan::base {

// A field marked FieldRule::OnlyWhenSet that holds its default: left out by the writers.
template <class V>
bool is_unset(const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
        return !v;
    } else if constexpr (is_optional<V>::value) {
        return !v.has_value();
    } else {
        return false;
    }
}

template <class V>
void write_json(JsonWriter& w, const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
        w.boolean(v);
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        w.i64(v);
    } else if constexpr (std::is_integral_v<V>) {
        w.u64(v);
    } else if constexpr (std::is_floating_point_v<V>) {
        w.f64(v);
    } else if constexpr (std::is_enum_v<V>) {
        w.string(to_text(v));
    } else if constexpr (std::is_same_v<V, std::string>) {
        w.string(v);
    } else if constexpr (std::is_same_v<V, nlohmann::json>) {
        w.value(v);
    } else if constexpr (is_optional<V>::value) {
        if (v) {
            write_json(w, *v);
        } else {
            w.null();
        }
    } else if constexpr (is_vector<V>::value) {
        w.begin_array();
        for (const auto& item : v) write_json(w, item);
        w.end_array();
    } else {
        w.begin_object();
        describe(v, [&w](std::string_view key, const auto& field, FieldRule rule = FieldRule::Plain) {
            if (rule.only_when_set && is_unset(field)) return;
            w.key(key);
            write_json(w, field);
        });
        w.end_object();
    }
}

// The whole text of one value; our writer has no failing case.
template <class V>
std::string json_text(const V& v, JsonWriter::Style style = JsonWriter::Style::Compact) {
    JsonWriter w(style);
    write_json(w, v);
    return w.take();
}

template <class V>
nlohmann::json json_value(const V& v) {
    if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string> || std::is_same_v<V, nlohmann::json>) {
        return v;
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<V>) {
        return static_cast<double>(v);
    } else if constexpr (std::is_enum_v<V>) {
        return std::string(to_text(v));
    } else if constexpr (is_optional<V>::value) {
        return v ? json_value(*v) : nlohmann::json(nullptr);
    } else if constexpr (is_vector<V>::value) {
        auto out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(json_value(item));
        return out;
    } else {
        auto out = nlohmann::json::object();
        describe(v, [&out](std::string_view key, const auto& field, FieldRule rule = FieldRule::Plain) {
            if (rule.only_when_set && is_unset(field)) return;
            out[std::string(key)] = json_value(field);
        });
        return out;
    }
}

}  // namespace zorvan::base
