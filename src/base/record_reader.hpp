#pragma once
// The strict reader of any record with a field list (record_fields.hpp), from the strict JSON
// reader's nodes. The rules are the same for every record:
//  - an object: keys exact, unknown keys skipped with their values, a known key twice refused,
//    then the first absent required field named in declaration order; or an array of the
//    values in declaration order, whose trailing MayBeAbsent fields may be left out; the fields
//    written only while set (the last ones) have no place in the array form: it ends before them;
//  - a required field holds its type (null refused); an optional one may be absent or null;
//  - an enumeration field holds one of its words (record_fields.hpp);
//  - a list field is an array whose every element holds the element's type;
//  - a text field with a bound (FieldRule::max_bytes) holds at most that many bytes;
//  - the first fault in document order ends the reading.
// How a fault is worded, and where it is placed, is the reader's `ReadStyle`: the program
// reads documents from several writers, and each kind of document keeps its own wording.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/record_fields.hpp"
#include "base/result.hpp"

namespace zorvan::base {

// What a field takes, in the two wordings a style may use.
struct Expected {
    std::string_view brief;  // "u64", "a string"
    std::string_view plain;  // "an unsigned 64-bit integer", "a string"
};

// One member of a record being read.
struct FieldSite {
    const JsonNode& record;  // the object or array
    const JsonNode& value;
    std::string_view key;
};

class ReadStyle {
public:
    virtual ~ReadStyle() = default;
    // The value is not what the field takes. out_of_range: a number of the right kind that
    // does not fit; nullable: the field also takes null.
    virtual JsonError wrong_value(const FieldSite& site, const Expected& expected, bool out_of_range,
                                  bool nullable) const = 0;
    virtual JsonError duplicate_field(const FieldSite& site) const = 0;
    virtual JsonError missing_field(const JsonNode& record, std::string_view key) const = 0;
    // Neither an object nor an array where the record `name` was expected.
    virtual JsonError not_a_record(const JsonNode& node, std::string_view name) const = 0;
    // An array of `count` values where `least` to `most` make the record.
    virtual JsonError wrong_length(const JsonNode& node, std::string_view name, std::size_t count, std::size_t least,
                                   std::size_t most) const = 0;
    // A word that is not one of the enumeration's; `expected` lists them ("one of `a`, `b`").
    virtual JsonError unknown_word(const FieldSite& site, std::string_view word, std::string_view expected) const {
        return error_at(site.value, "unknown variant `" + std::string(word) + "`, expected " + std::string(expected));
    }
    // A text longer than the field's bound; the text itself is not repeated.
    virtual JsonError too_long(const FieldSite& site, std::size_t max_bytes) const {
        return error_at(site.value, "invalid length " + std::to_string(site.value.text.size()) + " for `" +
                                        std::string(site.key) + "`, expected a string of at most " +
                                        std::to_string(max_bytes) + " bytes");
    }
};

template <class T>
std::optional<JsonError> read_record_into(T& record, const JsonNode& node, const ReadStyle& style);

namespace record_detail {

struct FieldInfo {
    std::string_view key;
    bool optional = false;       // std::optional: absent or null is none
    bool may_be_absent = false;  // absent is the default value
    bool only_when_set = false;  // read from the object form only
};

// The field list of T, taken once from a default record.
template <class T>
const std::vector<FieldInfo>& fields_of() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> out;
        const T probe{};
        describe(probe, [&out](std::string_view key, const auto& member, FieldRule rule = FieldRule::Plain) {
            using V = std::remove_cvref_t<decltype(member)>;
            out.push_back(FieldInfo{key, is_optional<V>::value, rule.may_be_absent, rule.only_when_set});
        });
        return out;
    }();
    return fields;
}

inline std::size_t index_of(const std::vector<FieldInfo>& fields, std::string_view key) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == key) return i;
    }
    return fields.size();
}

// "one of `a`, `b`, `c`" for the messages.
inline std::string word_list(std::span<const std::string_view> words) {
    std::string out = "one of ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ", ";
        out += "`" + std::string(words[i]) + "`";
    }
    return out;
}

// One of the enumeration's words: a text, or an object with the word as its only key and null
// as its value.
template <WordEnum V>
std::optional<JsonError> read_word(V& out, const FieldSite& site, const ReadStyle& style, bool nullable) {
    using Kind = JsonNode::Kind;
    const JsonNode& node = site.value;
    const std::span<const std::string_view> words = enum_words(V{});
    const std::string expected = word_list(words);
    std::string_view word;
    if (node.kind == Kind::String) {
        word = node.text;
    } else if (node.kind == Kind::Object && node.keys.size() == 1 && node.items[0].is_null()) {
        word = node.keys[0];
    } else {
        return style.wrong_value(site, {expected, expected}, false, nullable);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == word) {
            out = static_cast<V>(i);
            return std::nullopt;
        }
    }
    return style.unknown_word(site, word, expected);
}

template <class I>
constexpr Expected expected_integer() {
    static_assert(sizeof(I) == 8 || sizeof(I) == 4 || sizeof(I) == 1, "integer fields are 8, 32 or 64 bits wide");
    if constexpr (std::is_unsigned_v<I>) {
        if constexpr (sizeof(I) == 8)
            return {"u64", "an unsigned 64-bit integer"};
        else if constexpr (sizeof(I) == 4)
            return {"u32", "an unsigned 32-bit integer"};
        else
            return {"u8", "an unsigned 8-bit integer"};
    } else {
        if constexpr (sizeof(I) == 8)
            return {"i64", "a signed 64-bit integer"};
        else if constexpr (sizeof(I) == 4)
            return {"i32", "a signed 32-bit integer"};
        else
            return {"i8", "a signed 8-bit integer"};
    }
}

// max_bytes: the field's bound on a text (0: none), passed down to an optional's or a list's texts.
template <class V>
std::optional<JsonError> read_value(V& out, const FieldSite& site, const ReadStyle& style, bool nullable,
                                    std::size_t max_bytes = 0) {
    using Kind = JsonNode::Kind;
    const JsonNode& node = site.value;
    if constexpr (std::is_same_v<V, std::string>) {
        if (node.kind != Kind::String) return style.wrong_value(site, {"a string", "a string"}, false, nullable);
        if (max_bytes != 0 && node.text.size() > max_bytes) return style.too_long(site, max_bytes);
        out = node.text;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (node.kind != Kind::Bool) return style.wrong_value(site, {"a boolean", "a boolean"}, false, nullable);
        out = node.boolean;
    } else if constexpr (std::is_integral_v<V>) {
        constexpr Expected expected = expected_integer<V>();
        if (node.kind != Kind::Number || !base::is_integer_literal(node.text)) {
            return style.wrong_value(site, expected, false, nullable);
        }
        if constexpr (std::is_unsigned_v<V>) {
            const auto v = node.as_u64();
            if (!v || *v > std::numeric_limits<V>::max()) return style.wrong_value(site, expected, true, nullable);
            out = static_cast<V>(*v);
        } else {
            const auto v = node.as_i64();
            if (!v || *v < std::numeric_limits<V>::min() || *v > std::numeric_limits<V>::max()) {
                return style.wrong_value(site, expected, true, nullable);
            }
            out = static_cast<V>(*v);
        }
    } else if constexpr (std::is_same_v<V, double>) {
        constexpr Expected expected{"f64", "a number"};
        if (node.kind != Kind::Number) return style.wrong_value(site, expected, false, nullable);
        const auto v = node.as_f64();
        if (!v) return style.wrong_value(site, expected, true, nullable);
        out = *v;
    } else if constexpr (std::is_same_v<V, nlohmann::json>) {
        out = to_value(node);
    } else if constexpr (WordEnum<V>) {
        return read_word(out, site, style, nullable);
    } else if constexpr (is_optional<V>::value) {
        if (node.is_null()) {
            out.reset();
            return std::nullopt;
        }
        typename V::value_type inner{};
        if (auto fault = read_value(inner, site, style, true, max_bytes)) return fault;
        out = std::move(inner);
    } else if constexpr (is_vector<V>::value) {
        if (node.kind != Kind::Array) return style.wrong_value(site, {"a sequence", "an array"}, false, nullable);
        V items;
        items.reserve(node.items.size());
        for (const JsonNode& item : node.items) {
            typename V::value_type inner{};
            // An element's fault is placed at the element and named by the list's key.
            const FieldSite at{site.record, item, site.key};
            if (auto fault = read_value(inner, at, style, false, max_bytes)) return fault;
            items.push_back(std::move(inner));
        }
        out = std::move(items);
    } else {
        static_assert(std::is_class_v<V>, "no reader for this kind of field");
        return read_record_into(out, node, style);
    }
    return std::nullopt;
}

// Reads the value into the field at `index` of the list.
template <class T>
std::optional<JsonError> read_field(T& record, std::size_t index, const FieldSite& site, const ReadStyle& style) {
    std::optional<JsonError> fault;
    std::size_t at = 0;
    describe(record, [&](std::string_view, auto& member, FieldRule rule = FieldRule::Plain) {
        if (at++ == index) fault = read_value(member, site, style, false, rule.max_bytes);
    });
    return fault;
}

}  // namespace record_detail

// Fills `record` from an object or array node; the first fault, or none.
template <class T>
std::optional<JsonError> read_record_into(T& record, const JsonNode& node, const ReadStyle& style) {
    using Kind = JsonNode::Kind;
    const auto& fields = record_detail::fields_of<T>();
    if (node.kind == Kind::Array) {
        // The array form has no place for a field written only when set: it ends before them.
        std::size_t most = fields.size();
        while (most > 0 && fields[most - 1].only_when_set) --most;
        std::size_t least = most;
        while (least > 0 && fields[least - 1].may_be_absent) --least;
        if (node.items.size() < least || node.items.size() > most) {
            return style.wrong_length(node, record_name_of(record), node.items.size(), least, most);
        }
        for (std::size_t i = 0; i < node.items.size(); ++i) {
            const FieldSite site{node, node.items[i], fields[i].key};
            if (auto fault = record_detail::read_field(record, i, site, style)) return fault;
        }
        return std::nullopt;
    }
    if (node.kind != Kind::Object) return style.not_a_record(node, record_name_of(record));
    std::vector<bool> seen(fields.size(), false);
    for (std::size_t m = 0; m < node.keys.size(); ++m) {
        const std::size_t f = record_detail::index_of(fields, node.keys[m]);
        if (f == fields.size()) continue;
        const FieldSite site{node, node.items[m], fields[f].key};
        if (seen[f]) return style.duplicate_field(site);
        seen[f] = true;
        if (auto fault = record_detail::read_field(record, f, site, style)) return fault;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (seen[f] || fields[f].optional || fields[f].may_be_absent) continue;
        return style.missing_field(node, fields[f].key);
    }
    return std::nullopt;
}

template <class T>
Result<T, JsonError> read_record(const JsonNode& node, const ReadStyle& style) {
    T record{};
    if (auto fault = read_record_into(record, node, style)) return make_err(std::move(*fault));
    return record;
}

// Parses the text strictly, then reads the record.
template <class T>
Result<T, JsonError> read_record_text(std::string_view text, const ReadStyle& style) {
    auto node = parse_json(text);
    if (!node) return make_err(std::move(node).error());
    return read_record<T>(node.value(), style);
}

}  // namespace zorvan::base
