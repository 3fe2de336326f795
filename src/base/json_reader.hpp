#pragma once
// The strict JSON reader used for every document that comes from outside (server answers,
// the helper's pipe document, history.json, the page's calls). It keeps members in input
// order, repeated keys included, with the position where each value ended, so that record
// readers can name the exact fault: a byte-order mark, nesting deeper than kMaxJsonDepth, and
// anything but JSON white space after the value are refused as ordinary decode failures.
//
// Outside documents can be large (a server answer may hold 10 MiB of tiny values), so the
// parsed form is lean: every value is one 24-byte JsonNode in a single array owned by the
// parsed document, texts point into the document's own copy of the input (escapes decoded in
// place), and nothing else is allocated per value. A JsonNode is therefore a view: it, its
// `text`, `items` and `keys` stay valid as long as its JsonDocument (or a copy of it) lives.
// They read like plain members: `node.kind`, `for (const JsonNode& item : node.items)`,
// `node.items.size()`, `node.items[i]`, `node.keys[i] == "name"`, `std::string s = node.text`.
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace zorvan::base {

inline constexpr std::size_t kMaxJsonDepth = 128;
// The largest document the reader takes: counts and positions are kept in 32 bits.
inline constexpr std::size_t kMaxJsonBytes = (std::size_t{1} << 30) - 1;

struct JsonError {
    std::string message;
    std::size_t line = 0;    // 1-based; 0 when the failure has no position
    std::size_t column = 0;  // bytes read on that line when reading stopped

    // "{message} at line {line} column {column}", or the message alone without a position.
    std::string describe() const;
};

struct JsonNode;
class JsonParser;

namespace json_detail {

// A node's text and its child lists share the same twelve bytes (a value is either a text or
// a list), so the handle's count word also says which view holds: the others read as empty.
inline constexpr std::uint32_t kTextFlag = 0x8000'0000u;
inline constexpr std::uint32_t kObjectFlag = 0x4000'0000u;
inline constexpr std::uint32_t kCountMask = 0x3FFF'FFFFu;

// The storage all three views share: a pointer kept as bytes (so the node packs to 24 bytes
// without padding) and the count word.
struct Handle {
    unsigned char where[8];
    std::uint32_t count;

    const void* pointer() const {
        const void* p;
        std::memcpy(&p, where, sizeof p);
        return p;
    }
    void set(const void* p, std::uint32_t n) {
        std::memcpy(where, &p, sizeof p);
        count = n;
    }
};

}  // namespace json_detail

// The decoded text of a string, or the literal of a number, as written. Reads like a
// std::string_view and turns into a std::string wherever one is wanted.
class JsonText {
public:
    std::string_view view() const {
        if ((h_.count & json_detail::kTextFlag) == 0) return {};
        return {static_cast<const char*>(h_.pointer()), h_.count & json_detail::kCountMask};
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }

    std::size_t size() const { return view().size(); }
    std::size_t length() const { return view().size(); }
    bool empty() const { return view().empty(); }
    const char* data() const { return view().data(); }
    auto begin() const { return view().begin(); }
    auto end() const { return view().end(); }
    char operator[](std::size_t i) const { return view()[i]; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
        return view().substr(pos, n);
    }
    std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
    std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
    std::size_t find_first_of(std::string_view s, std::size_t pos = 0) const { return view().find_first_of(s, pos); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }
    bool starts_with(char c) const { return view().starts_with(c); }
    bool ends_with(std::string_view s) const { return view().ends_with(s); }
    bool ends_with(char c) const { return view().ends_with(c); }
    int compare(std::string_view s) const { return view().compare(s); }

    friend bool operator==(const JsonText& a, const JsonText& b) { return a.view() == b.view(); }
    friend bool operator==(const JsonText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const JsonText& a, const char* b) { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const JsonText& a, std::string_view b) { return a.view() <=> b; }
    friend std::string operator+(const JsonText& a, std::string_view b) { return std::string(a.view()).append(b); }
    friend std::string operator+(std::string_view a, const JsonText& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const char* a, const JsonText& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const JsonText& a, const char* b) { return std::string(a.view()).append(b); }
    friend std::string operator+(const JsonText& a, const JsonText& b) {
        return std::string(a.view()).append(b.view());
    }
    friend std::ostream& operator<<(std::ostream& os, const JsonText& t);
    // nlohmann::json j = node.text; makes a JSON string, as it did from a std::string.
    friend void to_json(nlohmann::json& j, const JsonText& t) { j = std::string(t.view()); }

private:
    friend struct JsonNode;
    friend class JsonParser;
    json_detail::Handle h_;
};

// The values of an array, or the member values of an object, in input order.
class JsonItems {
public:
    using value_type = JsonNode;
    using const_iterator = const JsonNode*;
    using iterator = const JsonNode*;

    std::size_t size() const {
        return (h_.count & json_detail::kTextFlag) != 0 ? 0 : h_.count & json_detail::kCountMask;
    }
    bool empty() const { return size() == 0; }
    const JsonNode* data() const { return static_cast<const JsonNode*>(h_.pointer()); }
    const JsonNode* begin() const { return data(); }
    inline const JsonNode* end() const;
    inline const JsonNode& operator[](std::size_t i) const;
    const JsonNode& front() const { return (*this)[0]; }
    inline const JsonNode& back() const;
    inline operator std::span<const JsonNode>() const;

private:
    friend struct JsonNode;
    friend class JsonParser;
    json_detail::Handle h_;
};

// The member keys of an object, parallel to its items; empty for every other value.
class JsonKeys {
public:
    // Walks the key nodes, yielding each one's text.
    class iterator;
    using const_iterator = iterator;
    using value_type = JsonText;

    std::size_t size() const {
        return (h_.count & json_detail::kObjectFlag) != 0 ? h_.count & json_detail::kCountMask : 0;
    }
    bool empty() const { return size() == 0; }
    inline iterator begin() const;
    inline iterator end() const;
    inline const JsonText& operator[](std::size_t i) const;
    const JsonText& front() const { return (*this)[0]; }
    const JsonText& back() const { return (*this)[size() - 1]; }

private:
    friend struct JsonNode;
    friend class JsonParser;
    json_detail::Handle h_;
};

// One value of a parsed document (see the top of this file: a view into its document).
struct JsonNode {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    union {
        JsonText text{};  // String: the decoded text; Number: the literal as written
        JsonItems items;  // Array elements, or Object member values
        JsonKeys keys;    // Object member keys, parallel to items
    };
    std::uint32_t line = 1;  // position right after the value
    std::uint32_t column = 0;
    Kind kind = Kind::Null;
    bool boolean = false;

    bool is_null() const { return kind == Kind::Null; }
    // Numbers: exact integer readings (a literal with fraction or exponent gives none).
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Numbers by their value: none only when the value is too large for a double; a value too
    // small for one reads as zero.
    std::optional<double> as_f64() const;
    // First member with that key, or null when absent.
    const JsonNode* find(std::string_view key) const;
    // First key that appears twice in this object (not nested ones).
    std::optional<std::string> duplicate_key() const;

    // Name of the kind for messages: "null", "a boolean", "a number", "a string", ...
    std::string kind_name() const;
};

static_assert(sizeof(JsonNode) == 24, "a parsed value stays 24 bytes: outside documents may hold millions");

// A parsed document: its root value, and the storage every node of it points into. Copies
// share that storage; it goes when the last copy goes.
class JsonDocument : public JsonNode {
public:
    JsonDocument() = default;

private:
    friend class JsonParser;
    std::shared_ptr<const void> storage_;
};

// One value of a parsed document carried with the document that holds it, so that a part of a
// message can be handed on without being written out and parsed again. An empty one is null.
class JsonPart {
public:
    JsonPart() = default;
    // The whole document.
    explicit JsonPart(JsonDocument document) : document_(std::move(document)) {}
    // A value nested in the document (not the document's root itself, which lives in the
    // document object and moves with it: take the whole document for that).
    JsonPart(JsonDocument document, const JsonNode& nested) : document_(std::move(document)), nested_(&nested) {}

    const JsonNode& node() const { return nested_ != nullptr ? *nested_ : document_; }

private:
    JsonDocument document_;
    const JsonNode* nested_ = nullptr;  // lies in the document's shared storage
};

// Parses a copy of the text (escapes are decoded in that copy).
Result<JsonDocument, JsonError> parse_json(std::string_view text);
// Parses the text in place, taking it over: no copy of a large answer is made.
template <class S>
requires std::same_as<S, std::string> Result<JsonDocument, JsonError> parse_json(S&& text);
Result<JsonDocument, JsonError> parse_owned_json(std::string text);

template <class S>
requires std::same_as<S, std::string> Result<JsonDocument, JsonError> parse_json(S&& text) {
    return parse_owned_json(std::forward<S>(text));  // S is std::string: only an rvalue gets here
}

// The value of a JSON number literal, judged by its value: none when it is too large for a
// double, zero (with its sign) when too small. The literal must be valid JSON number syntax.
std::optional<double> json_number_value(std::string_view literal);
bool is_integer_literal(std::string_view literal);

// Generic value: objects become ordered maps, a repeated key keeps its last value; integers
// stay integers (signed when negative, unsigned otherwise) when they fit in 64 bits.
nlohmann::json to_value(const JsonNode& node);

Result<nlohmann::json, JsonError> parse_json_value(std::string_view text);

JsonError error_at(const JsonNode& node, std::string message);

// ---- inline definitions that need a complete JsonNode --------------------------------------

inline const JsonNode* JsonItems::end() const { return data() + size(); }
inline const JsonNode& JsonItems::operator[](std::size_t i) const { return data()[i]; }
inline const JsonNode& JsonItems::back() const { return data()[size() - 1]; }
inline JsonItems::operator std::span<const JsonNode>() const { return {data(), size()}; }

class JsonKeys::iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = JsonText;
    using difference_type = std::ptrdiff_t;
    using pointer = const JsonText*;
    using reference = const JsonText&;

    iterator() = default;
    explicit iterator(const JsonNode* at) : at_(at) {}
    reference operator*() const { return at_->text; }
    pointer operator->() const { return &at_->text; }
    reference operator[](difference_type n) const { return at_[n].text; }
    iterator& operator++() {
        ++at_;
        return *this;
    }
    iterator operator++(int) {
        auto old = *this;
        ++at_;
        return old;
    }
    iterator& operator--() {
        --at_;
        return *this;
    }
    iterator operator--(int) {
        auto old = *this;
        --at_;
        return old;
    }
    iterator& operator+=(difference_type n) {
        at_ += n;
        return *this;
    }
    iterator& operator-=(difference_type n) {
        at_ -= n;
        return *this;
    }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(iterator a, iterator b) { return a.at_ - b.at_; }
    friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(iterator a, iterator b) { return a.at_ <=> b.at_; }

private:
    const JsonNode* at_ = nullptr;
};

// An object's key nodes follow its value nodes in the document's array.
inline JsonKeys::iterator JsonKeys::begin() const {
    return iterator(static_cast<const JsonNode*>(h_.pointer()) + size());
}
inline JsonKeys::iterator JsonKeys::end() const { return begin() + static_cast<std::ptrdiff_t>(size()); }
inline const JsonText& JsonKeys::operator[](std::size_t i) const { return begin()[static_cast<std::ptrdiff_t>(i)]; }

}  // namespace zorvan::base
