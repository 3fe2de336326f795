#include "base/json_reader.hpp"

#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include "base/text.hpp"

namespace zorvan::base {

std::string JsonError::describe() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

JsonError error_at(const JsonNode& node, std::string message) {
    return JsonError{std::move(message), node.line, node.column};
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Result<JsonNode, JsonError> run() {
        if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte-order mark is not allowed");
        JsonNode root;
        skip_ws();
        if (!parse_value(root, 0)) return make_err(std::move(error_));
        skip_ws();
        if (pos_ < s_.size()) {
            advance();
            return fail("trailing characters");
        }
        return root;
    }

private:
    Err<JsonError> fail(std::string message) { return make_err(JsonError{std::move(message), line_, column_}); }
    bool set_error(std::string message) {
        error_ = JsonError{std::move(message), line_, column_};
        return false;
    }

    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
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
    void skip_ws() {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            advance();
        }
    }
    void mark_end(JsonNode& node) const {
        node.line = line_;
        node.column = column_;
    }

    bool parse_value(JsonNode& node, std::size_t depth) {
        if (at_end()) return set_error("EOF while parsing a value");
        const char c = peek();
        switch (c) {
            case 'n': return parse_literal(node, "null", JsonNode::Kind::Null, false);
            case 't': return parse_literal(node, "true", JsonNode::Kind::Bool, true);
            case 'f': return parse_literal(node, "false", JsonNode::Kind::Bool, false);
            case '"':
                node.kind = JsonNode::Kind::String;
                if (!parse_string(node.text)) return false;
                mark_end(node);
                return true;
            case '[': return parse_array(node, depth + 1);
            case '{': return parse_object(node, depth + 1);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return parse_number(node);
                advance();
                return set_error("expected value");
        }
    }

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
        if (peek() == '-') advance();
        if (!digit()) return bad_number();
        if (peek() == '0') {
            advance();
            if (digit()) {
                advance();
                return set_error("invalid number");
            }
        } else {
            while (digit()) advance();
        }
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
        node.kind = JsonNode::Kind::Number;
        node.text = std::string(s_.substr(start, pos_ - start));
        const auto f = node.as_f64();
        if (!f) return set_error("number out of range");
        mark_end(node);
        return true;
    }

    bool parse_hex4(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return set_error("EOF while parsing a string");
            const char c = advance();
            out <<= 4;
            if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return set_error("invalid escape");
        }
        return true;
    }

    bool parse_string(std::string& out) {
        advance();  // opening quote
        std::size_t run_start = pos_;
        auto flush = [&] { out.append(s_.substr(run_start, pos_ - run_start)); };
        while (true) {
            if (at_end()) return set_error("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                flush();
                advance();
                break;
            }
            if (c < 0x20) {
                advance();
                return set_error("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c == '\\') {
                flush();
                advance();
                if (at_end()) return set_error("EOF while parsing a string");
                const char e = advance();
                switch (e) {
                    case '"': out.push_back('"'); break;
                    case '\\': out.push_back('\\'); break;
                    case '/': out.push_back('/'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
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
                        append_utf8(out, static_cast<char32_t>(u));
                        break;
                    }
                    default: return set_error("invalid escape");
                }
                run_start = pos_;
                continue;
            }
            if (c >= 0x80) {
                // Validate one UTF-8 sequence in place.
                std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (pos_ + len > s_.size() || !is_valid_utf8(s_.substr(pos_, len))) {
                    advance();
                    return set_error("invalid unicode code point");
                }
                for (std::size_t k = 0; k < len; ++k) advance();
                continue;
            }
            advance();
        }
        return true;
    }

    bool parse_array(JsonNode& node, std::size_t depth) {
        advance();
        if (depth > kMaxJsonDepth) return set_error("recursion limit exceeded");
        node.kind = JsonNode::Kind::Array;
        skip_ws();
        if (!at_end() && peek() == ']') {
            advance();
            mark_end(node);
            return true;
        }
        while (true) {
            skip_ws();
            node.items.emplace_back();
            if (!parse_value(node.items.back(), depth)) return false;
            skip_ws();
            if (at_end()) return set_error("EOF while parsing a list");
            const char c = advance();
            if (c == ']') break;
            if (c != ',') return set_error("expected `,` or `]`");
            skip_ws();
            if (!at_end() && peek() == ']') {
                advance();
                return set_error("trailing comma");
            }
        }
        mark_end(node);
        return true;
    }

    bool parse_object(JsonNode& node, std::size_t depth) {
        advance();
        if (depth > kMaxJsonDepth) return set_error("recursion limit exceeded");
        node.kind = JsonNode::Kind::Object;
        skip_ws();
        if (!at_end() && peek() == '}') {
            advance();
            mark_end(node);
            return true;
        }
        while (true) {
            skip_ws();
            if (at_end()) return set_error("EOF while parsing an object");
            if (peek() != '"') {
                advance();
                return set_error("key must be a string");
            }
            std::string key;
            if (!parse_string(key)) return false;
            skip_ws();
            if (at_end()) return set_error("EOF while parsing an object");
            if (advance() != ':') return set_error("expected `:`");
            skip_ws();
            node.keys.push_back(std::move(key));
            node.items.emplace_back();
            if (!parse_value(node.items.back(), depth)) return false;
            skip_ws();
            if (at_end()) return set_error("EOF while parsing an object");
            const char c = advance();
            if (c == '}') break;
            if (c != ',') return set_error("expected `,` or `}`");
            skip_ws();
            if (!at_end() && peek() == '}') {
                advance();
                return set_error("trailing comma");
            }
        }
        mark_end(node);
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    JsonError error_;
};

bool is_integer_literal(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

}  // namespace

std::optional<std::uint64_t> JsonNode::as_u64() const {
    if (kind != Kind::Number || !is_integer_literal(text) || text.starts_with('-')) return std::nullopt;
    std::uint64_t v;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> JsonNode::as_i64() const {
    if (kind != Kind::Number || !is_integer_literal(text)) return std::nullopt;
    std::int64_t v;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> JsonNode::as_f64() const {
    if (kind != Kind::Number) return std::nullopt;
    double v;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, as JSON readers commonly do; overflow is refused.
        const auto e = text.find_first_of("eE");
        if (e != std::string::npos && text.find('-', e) != std::string::npos) return text.starts_with('-') ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

const JsonNode* JsonNode::find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

std::optional<std::string> JsonNode::duplicate_key() const {
    // Linear in the member count: an outside document may hold very many keys.
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys.size());
    for (const auto& key : keys) {
        if (!seen.insert(key).second) return key;
    }
    return std::nullopt;
}

std::string JsonNode::kind_name() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return boolean ? "boolean `true`" : "boolean `false`";
        case Kind::Number: return "number " + text;
        case Kind::String: return "string";
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

Result<JsonNode, JsonError> parse_json(std::string_view text) { return Parser(text).run(); }

nlohmann::json to_value(const JsonNode& node) {
    switch (node.kind) {
        case JsonNode::Kind::Null: return nullptr;
        case JsonNode::Kind::Bool: return node.boolean;
        case JsonNode::Kind::String: return node.text;
        case JsonNode::Kind::Number:
            if (const auto u = node.as_u64()) return *u;
            if (const auto i = node.as_i64()) return *i;
            return node.as_f64().value_or(0.0);
        case JsonNode::Kind::Array: {
            auto arr = nlohmann::json::array();
            for (const auto& item : node.items) arr.push_back(to_value(item));
            return arr;
        }
        case JsonNode::Kind::Object: {
            auto obj = nlohmann::json::object();
            for (std::size_t i = 0; i < node.keys.size(); ++i) obj[node.keys[i]] = to_value(node.items[i]);
            return obj;
        }
    }
    return nullptr;
}

Result<nlohmann::json, JsonError> parse_json_value(std::string_view text) {
    auto node = parse_json(text);
    if (!node) return make_err(std::move(node).error());
    return to_value(*node);
}

}  // namespace zorvan::base
