/*
 * Checks the JSON writer: the string escaping done by `append_json_string`, the double text
 * produced by `format_double`, and the output of `JsonWriter`. A `JsonWriter` is driven by paired
 * `begin_*`/`end_*` calls, with `key` placed before each value inside an object. `text()` then
 * returns the result in the compact or pretty style.
 */
#include "base/json_writer.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace zb = zorvan::base;

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"/path/", R"("/path/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"tab\tand\x1f", R"("tab\tand\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"سلام ☃ 😀", "\"سلام ☃ 😀\""},
    };
    for (const auto& c : cases) {
        std::string out;
        zb::append_json_string(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(JsonWriter, DoublesAreShortestAndReadBack) {
    struct Case {
        double in;
        const char* out;
    };
    // Integral values get ".0". Plain notation runs from 0.00001 up to 4.5e15, and 1e-7, 1.5e-6
    // and 1e16 switch to an exponent. Non-finite values have no JSON form and become null.
    const Case cases[] = {
        {81.0, "81.0"},
        {0.1, "0.1"},
        {1e21, "1e21"},
        {1e-7, "1e-7"},
        {5e-324, "5e-324"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {123.456, "123.456"},
        {100000.0, "100000.0"},
        {4.5e15, "4500000000000000.0"},
        {1e16, "1e16"},
        {-2.5e16, "-2.5e16"},
        {12345678901234567890.0, "1.2345678901234567e19"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1.5e-6, "1.5e-6"},
        {0.30000000000000004, "0.30000000000000004"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zb::format_double(c.in), c.out);
        if (std::isfinite(c.in)) {
            // Finite values must read back through `strtod` to the same double.
            EXPECT_EQ(std::strtod(zb::format_double(c.in).c_str(), nullptr), c.in);
        }
    }
}

TEST(JsonWriter, RecordsKeepDeclaredOrderAndGenericValuesSortByBytes) {
    zb::JsonWriter w;
    w.begin_object();
    w.key("zeta");
    w.u64(18446744073709551615ULL);
    w.key("alpha");
    w.i64(-5);
    w.key("list");
    w.begin_array();
    w.end_array();
    w.key("generic");
    // Object members written with `key` keep their call order, but a generic value comes out with
    // its keys sorted by bytes. So "B" sorts before "a", and "é", whose first UTF-8 byte is above
    // ASCII, sorts after "z".
    w.value(nlohmann::json::parse(R"({"b":1,"a":[true,null,{"é":2,"Z":3,"z":1.5}],"B":"x"})"));
    w.key("none");
    w.opt_string(std::nullopt);
    w.end_object();
    EXPECT_EQ(
        w.text(),
        R"({"zeta":18446744073709551615,"alpha":-5,"list":[],"generic":{"B":"x","a":[true,null,{"Z":3,"z":1.5,"é":2}],"b":1},"none":null})");
}

TEST(JsonWriter, PrettyStyleUsesTwoSpacesAndEmptyContainersStayShort) {
    zb::JsonWriter w(zb::JsonWriter::Style::Pretty);
    w.begin_array();
    w.begin_object();
    w.key("a");
    w.u64(1);
    w.key("b");
    w.begin_array();
    w.end_array();
    w.end_object();
    w.begin_object();
    w.end_object();
    w.end_array();
    // Pretty style indents each level by two spaces and separates a key from its value with ": ".
    // An empty container stays on one line as [] or {}.
    EXPECT_EQ(w.text(), "[\n  {\n    \"a\": 1,\n    \"b\": []\n  },\n  {}\n]");

    zb::JsonWriter empty(zb::JsonWriter::Style::Pretty);
    empty.begin_array();
    empty.end_array();
    EXPECT_EQ(empty.text(), "[]");
}
