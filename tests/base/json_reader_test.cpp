/*
 * Checks the JSON parser's contract through `parse_json`: what it refuses and with which message
 * and position, how deep it nests, how it treats repeated keys, how it reads numbers and escapes,
 * and how its nodes act as views. A failed result exposes `error()`, whose `describe()` adds "at
 * line L column C" to `message`. A successful result dereferences to the root `JsonNode`, which
 * holds `keys`, `items`, `text`, line and column. Several checks also feed the result through
 * `to_value` and `write_value` to see what the generic value keeps.
 */
#include "base/json_reader.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_writer.hpp"

namespace zb = zorvan::base;

TEST(JsonReader, RefusesMalformedDocumentsWithPositions) {
    struct Case {
        std::string in;
        std::string message;  // JsonError::describe()
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n\n  1", "trailing characters at line 3 column 3"},
        {"\xEF\xBB\xBF{}", "byte-order mark is not allowed at line 1 column 0"},
        {"{\"a\":}", "expected value at line 1 column 6"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[01]", "invalid number at line 1 column 3"},
        {"-a", "invalid number at line 1 column 2"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 5"},
    };
    for (const auto& c : cases) {
        const auto r = zb::parse_json(c.in);
        ASSERT_FALSE(r.ok()) << c.in;
        EXPECT_EQ(r.error().describe(), c.message) << c.in;
    }
}

TEST(JsonReader, NestingLimitIsAnOrdinaryFailure) {
    // Builds depth opening brackets followed by depth closing ones, so 128 gives the deepest
    // nesting the parser accepts and 129 one level too many.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(zb::parse_json(nested(128)).ok());
    const auto deep = zb::parse_json(nested(129));
    ASSERT_FALSE(deep.ok());
    // Only `message` is compared here, so the position of the depth failure is left unchecked.
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
    // Far deeper input must not exhaust the stack either.
    EXPECT_FALSE(zb::parse_json(std::string(1'000'000, '{')).ok());
}

// The node keeps all three keys in input order, while `duplicate_key` reports the repeated name.
// `find` returns the first reading, so "a" yields 1.
TEST(JsonReader, KeepsRepeatedKeysForRecordReadersAndLastValueForGenericValues) {
    const auto r = zb::parse_json(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->keys.size(), 3u);
    EXPECT_EQ(r->duplicate_key(), std::optional<std::string>("a"));
    EXPECT_EQ(r->find("a")->text, "1");
    // The generic value keeps the last "a" (3), and the writer orders its keys by bytes.
    EXPECT_EQ(zb::write_value(zb::to_value(*r)), R"({"a":3,"b":2})");
}

TEST(JsonReader, NumbersKeepTheirExactReadings) {
    // The literals are u64 max, i64 min, a fraction, an exponent, u64 max plus one and negative
    // zero, in that order.
    const auto r = zb::parse_json(R"([18446744073709551615,-9223372036854775808,1.5,2e3,18446744073709551616,-0])");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->items[0].as_u64(), 18446744073709551615ULL);
    EXPECT_EQ(r->items[1].as_i64(), INT64_MIN);
    // `as_u64` yields nothing for a negative number, a fraction, an exponent form such as 2e3, or
    // a value past u64 max.
    EXPECT_FALSE(r->items[1].as_u64());
    EXPECT_FALSE(r->items[2].as_u64());
    EXPECT_EQ(r->items[2].as_f64(), 1.5);
    EXPECT_FALSE(r->items[3].as_u64());
    EXPECT_FALSE(r->items[4].as_u64());
    // 2e3 and the literal past u64 max are written as doubles, the latter rounded. -0 has no
    // fraction or exponent, so it comes back as the integer 0.
    EXPECT_EQ(zb::write_value(zb::to_value(*r)),
              "[18446744073709551615,-9223372036854775808,1.5,2000.0,1.8446744073709552e19,0]");
}

TEST(JsonReader, DecodesEscapesAndRecordsEndPositions) {
    const auto r = zb::parse_json("{\n  \"k\": \"a\\u00e9\\ud83d\\ude00\\n\\/\"\n}");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->find("k")->text, "a\xC3\xA9\xF0\x9F\x98\x80\n/");
    EXPECT_EQ(r->find("k")->line, 2u);
    EXPECT_EQ(r->line, 3u);
    EXPECT_EQ(r->column, 1u);
}

// The 400 zeros push the digit count far past any fixed buffer. Range and rounding depend on the
// scaled value: 1 followed by 400 zeros and e-390 is exactly 1e10.
TEST(JsonReader, NumbersAreJudgedByTheirValueNotTheirDigits) {
    const std::string zeros(400, '0');
    struct Case {
        std::string literal;
        std::optional<double> value;  // none: refused as out of range
    };
    // A result too small to represent rounds to a zero that keeps its sign, as 2e-324 does, while
    // 4.9e-324 and 1e-310 survive as subnormals. A result too large to represent is refused, as
    // 1.7976931348623159e308 is. An integer beyond u64 becomes the nearest double.
    const Case cases[] = {
        {"1" + zeros + "e-1", std::nullopt},  // 1e399
        {"1" + zeros + "e-390", 1e10},
        {"0." + zeros + "1e1", 0.0},  // 1e-400
        {"-0." + zeros + "1e1", -0.0},
        {"0." + zeros + "1e411", 1e10},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e-400", 0.0},
        {"2e-324", 0.0},
        {"4.9e-324", 4.9e-324},  // the smallest subnormal
        {"1e-310", 1e-310},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", std::nullopt},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        const auto doc = zb::parse_json("[" + c.literal + "]");
        if (!c.value) {
            ASSERT_FALSE(doc.ok()) << c.literal;
            EXPECT_EQ(doc.error().message, "number out of range") << c.literal;
            continue;
        }
        ASSERT_TRUE(doc.ok()) << c.literal << ": " << doc.error().describe();
        const auto v = doc->items[0].as_f64();
        ASSERT_TRUE(v) << c.literal;
        EXPECT_EQ(*v, *c.value) << c.literal;
        // `EXPECT_EQ` treats -0.0 and 0.0 as equal, so the sign is checked separately.
        EXPECT_EQ(std::signbit(*v), std::signbit(*c.value)) << c.literal;
    }
}

TEST(JsonReader, NodesAreViewsThatStayValidWithAnyCopyOfTheirDocument) {
    std::optional<zb::JsonDocument> kept;
    {
        std::string text = R"({"name":"caf\u00e9","list":[1,"two",{"k":null}],"n":-5})";
        // The string is moved into the parser, and the decoded escapes are written into its own
        // buffer.
        auto doc = zb::parse_json(std::move(text));  // taken over, decoded in place
        ASSERT_TRUE(doc.ok());
        // The copy outlives the document it came from, and every view read below goes through that
        // copy.
        kept = doc.value();
    }
    const zb::JsonNode& root = *kept;
    ASSERT_EQ(root.keys.size(), 3u);
    EXPECT_EQ(root.keys[0], "name");
    EXPECT_EQ(root.find("name")->text, "caf\xC3\xA9");
    const std::string copied = root.find("name")->text;
    EXPECT_EQ(copied, "caf\xC3\xA9");
    EXPECT_EQ(nlohmann::json(root.find("name")->text), nlohmann::json("caf\xC3\xA9"));
    EXPECT_EQ("name: " + root.find("name")->text, "name: caf\xC3\xA9");
    const zb::JsonNode& list = *root.find("list");
    ASSERT_EQ(list.items.size(), 3u);
    std::vector<std::string> kinds;
    // A number's kind name includes its text, as "number 1" shows.
    for (const zb::JsonNode& item : list.items) kinds.push_back(item.kind_name());
    EXPECT_EQ(kinds, (std::vector<std::string>{"number 1", "string", "map"}));
    EXPECT_EQ(list.items[2].keys[0], "k");
    // A map's `items` hold its values in the same order as its `keys`, so items[0] is the value of
    // "k".
    EXPECT_TRUE(list.items[2].items[0].is_null());
    // Each view reads as empty on a value of another kind.
    EXPECT_TRUE(list.items[1].items.empty());
    EXPECT_TRUE(list.items[1].keys.empty());
    EXPECT_TRUE(list.keys.empty());
    EXPECT_TRUE(list.text.empty());
    EXPECT_EQ(root.find("n")->as_i64(), -5);
}
