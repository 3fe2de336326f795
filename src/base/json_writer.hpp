#pragma once
// The one JSON writer of the program. Records are written key by key in their declared order;
// generic values (nlohmann::json, whose objects are ordered maps) come out with their keys in
// ascending byte order. nlohmann's own dump is not used for output: its number forms differ.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorvan::base {

// Appends a JSON string literal: only the quotation mark, the reverse solidus and characters
// below U+0020 are escaped; everything else, the solidus and non-ASCII included, stays as is.
void append_json_string(std::string& out, std::string_view text);

// Shortest decimal text that reads back as the same double: plain from 1e-5 up to 1e16, where
// whole values keep ".0" (81.0, 100000.0); exponent form outside that range, without "+" or
// zero padding (1e16, 1e-7); non-finite values give "null".
std::string format_double(double value);

class JsonWriter {
public:
    enum class Style { Compact, Pretty };  // Pretty: two-space indent, ": " after keys

    explicit JsonWriter(Style style = Style::Compact);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void null();
    void boolean(bool v);
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    void f64(double v);
    void string(std::string_view v);
    void value(const nlohmann::json& v);

    void opt_string(const std::optional<std::string>& v) { v ? string(*v) : null(); }
    void opt_u64(const std::optional<std::uint64_t>& v) { v ? u64(*v) : null(); }
    void opt_i64(const std::optional<std::int64_t>& v) { v ? i64(*v) : null(); }
    void opt_f64(const std::optional<double>& v) { v ? f64(*v) : null(); }
    void opt_bool(const std::optional<bool>& v) { v ? boolean(*v) : null(); }

    // Convenience: key followed by a value.
    template <class F>
    void field(std::string_view name, F&& write) {
        key(name);
        write();
    }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void before_value();
    void open(char c);
    void close(char c);
    void newline_indent(std::size_t depth);

    Style style_;
    std::string out_;
    struct Level {
        bool empty = true;
    };
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// Compact text of a generic value.
std::string write_value(const nlohmann::json& v);

}  // namespace zorvan::base
