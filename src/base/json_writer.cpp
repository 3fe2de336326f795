/*
 * Turns values into JSON text: free functions escape strings and format doubles, and JsonWriter
 * appends tokens to one growing string as its begin, end, key and value methods are called. A
 * stack of levels, one per open array or object, records whether a comma is due. A flag set by key
 * lets the value that follows skip the comma and the indent. Calls must nest: each end matches an
 * earlier begin, and each key is followed by exactly one value.
 */
#include "base/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorvan::base {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case 0x08: out.append("\\b"); break;
            case 0x09: out.append("\\t"); break;
            case 0x0A: out.append("\\n"); break;
            case 0x0C: out.append("\\f"); break;
            case 0x0D: out.append("\\r"); break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                } else {
                    // Bytes from 0x80 up are copied unchanged, so multi-byte UTF-8 passes through
                    // whole.
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    // The shortest digits that read back, from the scientific form "d.ddde±x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = sci.find('e');
    std::string out;
    std::string_view mantissa = sci.substr(0, e);
    if (!mantissa.empty() && mantissa[0] == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // The exponent follows 'e'; a '+' is stepped over because from_chars takes only '-', and
    // "e-04" reads as -4.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

    // Plain notation from 1e-5 up to (not including) 1e16, so whole values read as "81.0" and
    // "100000.0"; exponent notation outside, without "+" or zero padding ("1e16", "1e-7").
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // Whole values: 81.0 is "8.1e+01", giving digits "81", exponent 1 and point 2, so the result
    // is "81.0"; 1e5 has one digit and point 6, so five zeros are padded to "100000.0".
    if (length <= point && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (0 < point && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (-5 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        // With a single digit no point is written, so 1e16 comes out as "1e16".
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

JsonWriter::JsonWriter(Style style) : style_(style) { out_.reserve(128); }

void JsonWriter::newline_indent(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

// Runs before every key and value: a value right after a key only clears the flag, and a top-level
// value gets no separator; inside a container every member after the first gets a comma, then
// Pretty style adds a newline indented two spaces per open level.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back().empty) out_.push_back(',');
    levels_.back().empty = false;
    if (style_ == Style::Pretty) newline_indent(levels_.size());
}

void JsonWriter::open(char c) {
    before_value();
    out_.push_back(c);
    levels_.push_back({});
}

// The level is popped first so the closing bracket is indented at the parent's depth; an empty
// container gets no newline and stays "{}" or "[]".
void JsonWriter::close(char c) {
    const bool was_empty = levels_.back().empty;
    levels_.pop_back();
    if (style_ == Style::Pretty && !was_empty) newline_indent(levels_.size());
    out_.push_back(c);
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_.append(style_ == Style::Pretty ? ": " : ":");
    after_key_ = true;
}

void JsonWriter::null() {
    before_value();
    out_.append("null");
}

void JsonWriter::boolean(bool v) {
    before_value();
    out_.append(v ? "true" : "false");
}

void JsonWriter::u64(std::uint64_t v) {
    before_value();
    // 24 bytes hold the longest 64-bit value, which is 20 characters with a minus sign.
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonWriter::i64(std::int64_t v) {
    before_value();
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonWriter::f64(double v) {
    before_value();
    out_.append(format_double(v));
}

void JsonWriter::string(std::string_view v) {
    before_value();
    append_json_string(out_, v);
}

void JsonWriter::value(const nlohmann::json& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
        case T::null:
        case T::discarded: null(); break;
        case T::boolean: boolean(v.get<bool>()); break;
        case T::number_integer: i64(v.get<std::int64_t>()); break;
        case T::number_unsigned: u64(v.get<std::uint64_t>()); break;
        case T::number_float: f64(v.get<double>()); break;
        case T::string: string(v.get_ref<const std::string&>()); break;
        // Binary and discarded values have no form here and are written as null.
        case T::binary: null(); break;
        case T::array:
            begin_array();
            for (const auto& item : v) value(item);
            end_array();
            break;
        case T::object:
            // nlohmann::json keeps members in a std::map: iteration is ascending byte order.
            begin_object();
            for (const auto& [k, item] : v.items()) {
                key(k);
                value(item);
            }
            end_object();
            break;
    }
}

// Uses the default Compact style and moves the text out of the writer.
std::string write_value(const nlohmann::json& v) {
    JsonWriter w;
    w.value(v);
    return w.take();
}

}  // namespace zorvan::base
