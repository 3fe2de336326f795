/*
 * Parses JSON text into a document of packed nodes, reads numbers out of nodes as integers or
 * doubles, looks up object members, and converts nodes to nlohmann::json values. JsonParser::parse
 * runs the same parser twice over one owned copy of the text. The Check pass validates everything,
 * judges each number's range and records the child count of every container in opening order. The
 * Build pass reuses those counts to place children into one exactly sized node array and writes
 * decoded strings over their raw bytes. The returned document shares the storage holding text and
 * nodes, so nodes stay valid while any copy of it lives.
 */
#include "base/json_reader.hpp"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "base/text.hpp"

namespace zorvan::base {

std::string JsonError::describe() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Uses the position recorded just after the node's value by mark_end, so a record reader can name
// where the faulty value ends.
JsonError error_at(const JsonNode& node, std::string message) {
    return JsonError{std::move(message), node.line, node.column};
}

std::ostream& operator<<(std::ostream& os, const JsonText& t) { return os << t.view(); }

// Judged by syntax alone: "-12" qualifies, while "1.0" and "1e2" do not, although their values are
// whole.
bool is_integer_literal(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

std::optional<double> json_number_value(std::string_view literal) {
    double v = 0;
    // A literal read whole and within range is returned directly; any failure other than
    // out-of-range means the text was not a complete number.
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), v);
    if (r.ec == std::errc() && r.ptr == literal.data() + literal.size()) return v;
    if (r.ec != std::errc::result_out_of_range) return std::nullopt;
    // from_chars tells neither which way the value left the range nor what it rounds to:
    // the C library's conversion over the whole literal does, in the "C" locale whatever the
    // program's own (a Persian locale's decimal separator is not ".").
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a NUL-terminated string, but the literal is a view into the middle of the
    // document, so it is copied first; the end check then confirms the whole literal was read.
    const std::string terminated(literal);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, c_locale);
    // Example: "1e400" overflows to infinity and gives none, which the Check pass reports as
    // "number out of range"; "1e-400" underflows and is kept.
    if (end != terminated.c_str() + terminated.size() || std::isinf(value)) return std::nullopt;
    return value;  // underflow: zero or the nearest subnormal, with the literal's sign
}

// Reads a document in two passes over the same code. The first checks it and counts the
// values of every array and object; the second, knowing the counts, lays each list out in
// one array of nodes sized exactly (a container's children sit side by side, an object's key
// nodes after its value nodes) and decodes the strings in place in the document's own copy of
// the text. Nothing is allocated per value, and no list is copied as it grows.
class JsonParser {
public:
    // Check validates and counts without writing to the text. Build assumes text that already
    // passed Check, together with that pass's counts.
    enum class Pass { Check, Build };

    // The parser does not own the text. In Build it writes decoded strings into it, so the text
    // must be the document's own copy.
    JsonParser(char* text, std::size_t size, Pass pass) : s_(text), size_(size), pass_(pass) {}

    // Example: for {"a":[1,2],"b":3} the object opens first, so counts is [2, 2] and nodes_needed
    // is 2*2 + 2 = 6: two values and two keys for the object, then two elements for the array.
    std::vector<std::uint32_t> counts;  // per container, in the order they open
    std::size_t nodes_needed = 0;       // below the root, which the document holds itself
    JsonNode* nodes = nullptr;          // Build: the array, nodes_needed long

    bool run(JsonNode& root) {
        if (size_ >= 3 && std::string_view(s_, 3) == "\xEF\xBB\xBF") return set_error("byte-order mark is not allowed");
        if (size_ > kMaxJsonBytes) return set_error("document too large");
        skip_ws();
        if (!parse_value(root, 0)) return false;
        skip_ws();
        if (pos_ < size_) {
            advance();
            return set_error("trailing characters");
        }
        return true;
    }

    // Set by set_error, which also returns false so that every failing step can return its result
    // directly; it is meaningful only after run returns false.
    JsonError error;

private:
    bool set_error(std::string message) {
        error = JsonError{std::move(message), line_, column_};
        return false;
    }

    bool building() const { return pass_ == Pass::Build; }
    bool at_end() const { return pos_ >= size_; }
    char peek() const { return s_[pos_]; }
    // The only place pos_ moves forward. A newline starts the next line at column 0 and every
    // other byte adds one column, so column_ counts the bytes read on the current line.
    char advance() {
        const char c = s_[pos_++];
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
        return c;
    }
    // Only the four JSON white-space bytes are skipped; anything else, such as a form feed, ends
    // the run.
    void skip_ws() {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            advance();
        }
    }
    // Records the position just past the value, so it is called after the value's last byte has
    // been consumed.
    void mark_end(JsonNode& node) const {
        node.line = static_cast<std::uint32_t>(line_);
        node.column = static_cast<std::uint32_t>(column_);
    }
    // The text flag marks the handle as holding text, so the same node's items and keys read as
    // empty; n fits because documents are at most kMaxJsonBytes long.
    static void set_text(JsonNode& node, const char* at, std::size_t n) {
        node.text.h_.set(at, static_cast<std::uint32_t>(n) | json_detail::kTextFlag);
    }

    // depth is the nesting of the container holding this value. The root is at 0 and a container
    // is checked at depth + 1, so 128 nested arrays pass and the 129th fails.
    bool parse_value(JsonNode& node, std::size_t depth) {
        if (at_end()) return set_error("EOF while parsing a value");
        const char c = peek();
        switch (c) {
            case 'n': return parse_literal(node, "null", JsonNode::Kind::Null, false);
            case 't': return parse_literal(node, "true", JsonNode::Kind::Bool, true);
            case 'f': return parse_literal(node, "false", JsonNode::Kind::Bool, false);
            case '"':
                node.kind = JsonNode::Kind::String;
                if (!parse_string(node)) return false;
                mark_end(node);
                return true;
            case '[': return parse_container(node, depth + 1, false);
            case '{': return parse_container(node, depth + 1, true);
            default:
                // A minus sign or a digit starts a number; any other byte, such as '+' or '.', is
                // consumed and refused.
                if (c == '-' || (c >= '0' && c <= '9')) return parse_number(node);
                advance();
                return set_error("expected value");
        }
    }

    // Each byte of the word is consumed and compared, so "nul" at the end of input is an EOF and
    // "nulx" fails as an ident; boolean is set for all three words, false for null.
    bool parse_literal(JsonNode& node, std::string_view word, JsonNode::Kind kind, bool value) {
        for (const char expected : word) {
            if (at_end()) return set_error("EOF while parsing a value");
            if (advance() != expected) return set_error("expected ident");
        }
        node.kind = kind;
        node.boolean = value;
        mark_end(node);
        return true;
    }

    // A number cut short: at the end of the input it is an EOF, otherwise the offending byte is
    // consumed (so the column points at it) and the number is invalid.
    bool bad_number() {
        if (at_end()) return set_error("EOF while parsing a value");
        advance();
        return set_error("invalid number");
    }

    bool parse_number(JsonNode& node) {
        const std::size_t start = pos_;
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        // An optional minus must be followed by a digit, so "-" alone or "-x" goes to bad_number.
        if (peek() == '-') advance();
        if (!digit()) return bad_number();
        // A leading zero takes no further integer digits: "01" fails after consuming the 1, while
        // "0.5" and "0e3" carry on.
        if (peek() == '0') {
            advance();
            if (digit()) {
                advance();
                return set_error("invalid number");
            }
        } else {
            while (digit()) advance();
        }
        // A fraction and an exponent each need at least one digit, so "1." and "1e+" are refused.
        if (!at_end() && peek() == '.') {
            advance();
            if (!digit()) return bad_number();
            while (digit()) advance();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            advance();
            if (!at_end() && (peek() == '+' || peek() == '-')) advance();
            if (!digit()) return bad_number();
            while (digit()) advance();
        }
        // The node keeps the literal as written, for example "-1.50e+2", for as_u64, as_i64 and
        // as_f64 to read later.
        const std::string_view literal(s_ + start, pos_ - start);
        // Judged once, by value, in the checking pass.
        if (!building() && !json_number_value(literal)) return set_error("number out of range");
        node.kind = JsonNode::Kind::Number;
        set_text(node, s_ + start, literal.size());
        mark_end(node);
        return true;
    }

    // Reads exactly four hex digits, most significant first: "00e9" gives 0xE9, and any other byte
    // is an invalid escape.
    bool parse_hex4(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return set_error("EOF while parsing a string");
            const char c = advance();
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return set_error("invalid escape");
        }
        return true;
    }

    // Writes the decoded text over the raw one: a decoded text is never longer than its
    // escaped form, so the writer never overtakes the reader.
    void put(std::size_t& w, char c) {
        // In Check nothing is written and w only measures the decoded length.
        if (building()) s_[w] = c;
        ++w;
    }
    // A code point becomes one to four bytes, never more than the six or twelve escape bytes it
    // came from.
    void put_utf8(std::size_t& w, char32_t c) {
        std::string bytes;
        append_utf8(bytes, c);
        for (const char b : bytes) put(w, b);
    }

    bool parse_string(JsonNode& node) {
        advance();  // opening quote
        // start is the first content byte and w is where decoded bytes go, so on return w - start
        // is the decoded length.
        const std::size_t start = pos_;
        std::size_t w = pos_;
        while (true) {
            if (at_end()) return set_error("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                advance();
                break;
            }
            // Raw control bytes must be escaped inside a string.
            if (c < 0x20) {
                advance();
                return set_error("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c == '\\') {
                advance();
                if (at_end()) return set_error("EOF while parsing a string");
                const char e = advance();
                switch (e) {
                    case '"': put(w, '"'); break;
                    case '\\': put(w, '\\'); break;
                    case '/': put(w, '/'); break;
                    case 'b': put(w, '\b'); break;
                    case 'f': put(w, '\f'); break;
                    case 'n': put(w, '\n'); break;
                    case 'r': put(w, '\r'); break;
                    case 't': put(w, '\t'); break;
                    case 'u': {
                        std::uint32_t u;
                        if (!parse_hex4(u)) return false;
                        if (u >= 0xDC00 && u <= 0xDFFF) return set_error("lone leading surrogate in hex escape");
                        if (u >= 0xD800 && u <= 0xDBFF) {
                            if (at_end() || peek() != '\\') return set_error("unexpected end of hex escape");
                            advance();
                            if (at_end() || peek() != 'u') return set_error("unexpected end of hex escape");
                            advance();
                            std::uint32_t lo;
                            if (!parse_hex4(lo)) return false;
                            if (lo < 0xDC00 || lo > 0xDFFF) return set_error("lone leading surrogate in hex escape");
                            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                        }
                        put_utf8(w, static_cast<char32_t>(u));
                        break;
                    }
                    default: return set_error("invalid escape");
                }
                continue;
            }
            if (c >= 0x80) {
                // Validate one UTF-8 sequence in place.
                const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                // A sequence cut off by the end of input is refused too, with its first byte
                // consumed so the column points at it.
                if (pos_ + len > size_ || !is_valid_utf8(std::string_view(s_ + pos_, len))) {
                    advance();
                    return set_error("invalid unicode code point");
                }
                // Valid multi-byte sequences are copied through unchanged.
                for (std::size_t k = 0; k < len; ++k) put(w, advance());
                continue;
            }
            put(w, advance());
        }
        // The text covers only the decoded bytes at the front of the raw span; the bytes between w
        // and the closing quote stay as they were.
        set_text(node, s_ + start, w - start);
        return true;
    }

    // Check: counts the values; Build: takes the count found then and fills the slots.
    bool parse_container(JsonNode& node, std::size_t depth, bool object) {
        advance();
        // The bracket is consumed before the depth check, so the error column points at it.
        if (depth > kMaxJsonDepth) return set_error("recursion limit exceeded");
        node.kind = object ? JsonNode::Kind::Object : JsonNode::Kind::Array;
        const char close = object ? '}' : ']';
        std::size_t index = 0;
        JsonNode* slots = nullptr;
        std::uint32_t expected = 0;
        if (building()) {
            // Containers open in the same order in both passes, so next_count_ picks this
            // container's own count. An object reserves expected value slots followed by expected
            // key slots.
            expected = counts[next_count_++];
            slots = nodes + next_node_;
            next_node_ += object ? 2 * std::size_t{expected} : expected;
            // The object flag lets keys read as the slots after the values; arrays leave it clear,
            // so their keys read as empty.
            node.items.h_.set(slots, expected | (object ? json_detail::kObjectFlag : 0));
        } else {
            // The count slot is taken on opening, before any child pushes its own, so counts
            // follows opening order even though this count is known only at the close.
            index = counts.size();
            counts.push_back(0);
        }
        std::size_t n = 0;
        skip_ws();
        // For an empty container, Build reserved no slots, and Check leaves its count at 0 and
        // adds nothing to nodes_needed.
        if (!at_end() && peek() == close) {
            advance();
            mark_end(node);
            return true;
        }
        while (true) {
            skip_ws();
            // In Check every key and value is parsed into a throwaway node, since only counts and
            // validity matter there.
            JsonNode scratch;
            JsonNode& value = building() ? slots[n] : scratch;
            if (object) {
                if (at_end()) return set_error("EOF while parsing an object");
                if (peek() != '"') {
                    advance();
                    return set_error("key must be a string");
                }
                // Key n sits expected slots after value n: with two members, values fill
                // slots[0..1] and keys fill slots[2..3].
                JsonNode& key = building() ? slots[expected + n] : scratch;
                key.kind = JsonNode::Kind::String;
                if (!parse_string(key)) return false;
                mark_end(key);
                skip_ws();
                if (at_end()) return set_error("EOF while parsing an object");
                if (advance() != ':') return set_error("expected `:`");
                skip_ws();
            }
            if (!parse_value(value, depth)) return false;
            ++n;
            skip_ws();
            if (at_end()) return set_error(object ? "EOF while parsing an object" : "EOF while parsing a list");
            const char c = advance();
            if (c == close) break;
            if (c != ',') return set_error(object ? "expected `,` or `}`" : "expected `,` or `]`");
            skip_ws();
            // A comma must be followed by another member, so "[1,]" fails after consuming the
            // bracket.
            if (!at_end() && peek() == close) {
                advance();
                return set_error("trailing comma");
            }
        }
        // Only Check records; Build found the same n from the same text.
        if (!building()) {
            counts[index] = static_cast<std::uint32_t>(n);
            nodes_needed += object ? 2 * n : n;
        }
        mark_end(node);
        return true;
    }

    char* s_;
    std::size_t size_;
    Pass pass_;
    std::size_t pos_ = 0;
    // line_ counts from 1 and column_ from 0, matching what JsonError's fields mean.
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    // Build's cursors into counts and the node array, both advancing in opening order.
    std::size_t next_count_ = 0;
    std::size_t next_node_ = 0;

public:
    // What a parsed document owns: its text (strings decoded in place) and its nodes.
    struct Storage {
        std::string text;
        std::unique_ptr<JsonNode[]> nodes;
    };

    static Result<JsonDocument, JsonError> parse(std::string text) {
        // The shared storage keeps the text and nodes at fixed addresses, so moving the pointer
        // into the document later moves neither.
        auto storage = std::make_shared<Storage>();
        storage->text = std::move(text);
        char* bytes = storage->text.data();
        const std::size_t size = storage->text.size();

        // Check never writes to bytes, so Build reads exactly the text that was checked.
        JsonParser check(bytes, size, Pass::Check);
        JsonNode ignored;
        if (!check.run(ignored)) return make_err(std::move(check.error));

        JsonParser build(bytes, size, Pass::Build);
        build.counts = std::move(check.counts);
        // Sized exactly from the counts Check found, and left uninitialized until Build parses
        // into the slots.
        storage->nodes = std::make_unique_for_overwrite<JsonNode[]>(check.nodes_needed);
        build.nodes = storage->nodes.get();
        // The document object is itself the root node, which is why nodes_needed leaves the root
        // out.
        JsonDocument doc;
        if (!build.run(doc)) return make_err(std::move(build.error));  // cannot happen: checked above
        // Attached only after the build, so a failure hands back no storage.
        doc.storage_ = std::move(storage);
        return doc;
    }
};

Result<JsonDocument, JsonError> parse_json(std::string_view text) {
    if (text.size() > kMaxJsonBytes) return make_err(JsonError{"document too large", 1, 0});
    return JsonParser::parse(std::string(text));
}

// The size check on taken text happens inside run.
Result<JsonDocument, JsonError> parse_owned_json(std::string text) { return JsonParser::parse(std::move(text)); }

std::optional<std::uint64_t> JsonNode::as_u64() const {
    const std::string_view t = text;
    // The minus sign is refused before from_chars, so "-0" gives none here but 0 from as_i64;
    // out-of-range literals such as "18446744073709551616" also give none.
    if (kind != Kind::Number || !is_integer_literal(t) || t.starts_with('-')) return std::nullopt;
    std::uint64_t v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> JsonNode::as_i64() const {
    const std::string_view t = text;
    // Example: "-9223372036854775808" reads, while "-9223372036854775809" is out of range and
    // gives none.
    if (kind != Kind::Number || !is_integer_literal(t)) return std::nullopt;
    std::int64_t v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<double> JsonNode::as_f64() const {
    // Nodes from a parsed document passed json_number_value during Check, so for them this gives a
    // value.
    if (kind != Kind::Number) return std::nullopt;
    return json_number_value(text);
}

const JsonNode* JsonNode::find(std::string_view key) const {
    // A linear scan that pairs keys[i] with items[i], so a repeated key returns its first value.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

std::optional<std::string> JsonNode::duplicate_key() const {
    // Linear in the member count: an outside document may hold very many keys.
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys.size());
    // The set holds views into the document text, so only a found key is copied: keys a, b, a give
    // "a".
    for (const auto& key : keys) {
        if (!seen.insert(key.view()).second) return key.str();
    }
    return std::nullopt;
}

std::string JsonNode::kind_name() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return boolean ? "boolean `true`" : "boolean `false`";
        // Number names include the literal as written, for example "number 1e5".
        case Kind::Number: return "number " + text;
        case Kind::String: return "string";
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

nlohmann::json to_value(const JsonNode& node) {
    switch (node.kind) {
        case JsonNode::Kind::Null: return nullptr;
        case JsonNode::Kind::Bool: return node.boolean;
        case JsonNode::Kind::String: return node.text.str();
        case JsonNode::Kind::Number:
            // Order matters: non-negative integers become unsigned and negative ones signed.
            // Anything else becomes a double: fractions, exponents, or integers beyond 64 bits.
            // For example, "1e2" gives 100.0.
            if (const auto u = node.as_u64()) return *u;
            if (const auto i = node.as_i64()) return *i;
            return node.as_f64().value_or(0.0);
        case JsonNode::Kind::Array: {
            auto arr = nlohmann::json::array();
            arr.get_ref<nlohmann::json::array_t&>().reserve(node.items.size());
            for (const auto& item : node.items) arr.push_back(to_value(item));
            return arr;
        }
        case JsonNode::Kind::Object: {
            auto obj = nlohmann::json::object();
            for (std::size_t i = 0; i < node.keys.size(); ++i) obj[node.keys[i].str()] = to_value(node.items[i]);
            return obj;
        }
    }
    return nullptr;
}

Result<nlohmann::json, JsonError> parse_json_value(std::string_view text) {
    // The parsed document is dropped on return; to_value copied every string, so the result does
    // not depend on it.
    auto node = parse_json(text);
    if (!node) return make_err(std::move(node).error());
    return to_value(*node);
}

}  // namespace zorvan::base
