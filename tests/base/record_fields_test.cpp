// One field list driving the record reader, the text writer and the generic value, on a small
// record with every kind of field. The wording of faults belongs to each caller's style; the
// style here names the fault and its place plainly.
#include <gtest/gtest.h>

#include "base/record_reader.hpp"
#include "base/record_writer.hpp"

namespace zorvan::base {
namespace {

// A small nested record with a required string and an optional number.
struct Inner {
    std::string id;
    std::optional<double> score;
};

// `describe` lists the fields in order, so one list drives reading, `json_text`, `json_value` and
// the positions in the array form. The `FieldsOf` constraint lets the same template serve both
// const and mutable access to an `Inner`.
template <FieldsOf<Inner> R, class F>
void describe(R& r, F&& f) {
    f("id", r.id);
    f("score", r.score);
}

// This name appears in faults about `Inner`. Outer declares none here, and its faults name it
// "record".
std::string_view record_name(const Inner&) { return "Inner"; }

struct Outer {
    std::uint32_t count = 0;
    std::int64_t delta = 0;
    Inner inner;
    // `extra` holds any JSON value, so reading takes it as given and writing sorts its keys.
    nlohmann::json extra;
    bool flag = false;
};

template <FieldsOf<Outer> R, class F>
void describe(R& r, F&& f) {
    f("count", r.count);
    f("delta", r.delta);
    f("inner", r.inner);
    f("extra", r.extra);
    // Only `flag` may be absent, and it then keeps its default. It must still be a boolean when
    // present, so null is refused.
    f("flag", r.flag, FieldRule::MayBeAbsent);
}

// Each override turns a fault into a short text, and `error_at` appends the position where the
// given node ends.
class PlainStyle : public ReadStyle {
public:
    JsonError wrong_value(const FieldSite& site, const Expected& expected, bool out_of_range,
                          bool nullable) const override {
        // `out_of_range` separates a number that is too big, such as u32 max plus one, from a
        // value of the wrong kind. `nullable` appends "?" for an optional field, giving "f64?".
        return error_at(site.value, std::string(site.key) + (out_of_range ? " out of range " : " not ") +
                                        std::string(expected.brief) + (nullable ? "?" : ""));
    }
    JsonError duplicate_field(const FieldSite& site) const override {
        return error_at(site.value, "twice " + std::string(site.key));
    }
    JsonError missing_field(const JsonNode& record, std::string_view key) const override {
        return error_at(record, "no " + std::string(key));
    }
    JsonError not_a_record(const JsonNode& node, std::string_view name) const override {
        return error_at(node, "not " + std::string(name));
    }
    JsonError wrong_length(const JsonNode& node, std::string_view name, std::size_t count, std::size_t least,
                           std::size_t most) const override {
        return error_at(node, std::string(name) + " " + std::to_string(count) + " of " + std::to_string(least) + ".." +
                                  std::to_string(most));
    }
};

// Reads an `Outer` and reduces the result to "ok" or the fault text with its position.
std::string outcome(std::string_view text) {
    const auto r = read_record_text<Outer>(text, PlainStyle{});
    return r.ok() ? "ok" : r.error().describe();
}

TEST(RecordFields, OneListReadsAndWritesBothForms) {
    // The unknown key "zzz" is passed over, and `inner` comes in its array form, with id then
    // score.
    const auto read = read_record_text<Outer>(
        R"({"extra":{"b":[1],"a":null},"zzz":1,"delta":-5,"count":4294967295,"inner":["i",0.5]})", PlainStyle{});
    ASSERT_TRUE(read.ok()) << read.error().describe();
    const Outer& o = read.value();
    EXPECT_EQ(o.count, 4294967295u);
    EXPECT_EQ(o.delta, -5);
    EXPECT_EQ(o.inner.score, 0.5);
    EXPECT_FALSE(o.flag);  // left out: its default

    EXPECT_EQ(json_text(o), R"({"count":4294967295,"delta":-5,"inner":{"id":"i","score":0.5},)"
                            R"("extra":{"a":null,"b":[1]},"flag":false})");
    // `json_text` follows the `describe` order, while the generic value sorts keys by bytes, which
    // moves "inner" to the end.
    EXPECT_EQ(write_value(json_value(o)), R"({"count":4294967295,"delta":-5,"extra":{"a":null,"b":[1]},"flag":false,)"
                                          R"("inner":{"id":"i","score":0.5}})");
    EXPECT_EQ(json_text(Inner{"x", std::nullopt}, JsonWriter::Style::Pretty),
              "{\n  \"id\": \"x\",\n  \"score\": null\n}");

    // The array form: the trailing field that may be absent may be left out.
    EXPECT_EQ(outcome(R"([1,2,{"id":"i"},null])"), "ok");
    // The array form lists the fields in `describe` order. Four or five elements are accepted
    // because only the trailing `flag` may be left out.
    EXPECT_EQ(outcome(R"([1,2,{"id":"i"},null,true])"), "ok");
}

TEST(RecordFields, FaultsReachTheStyleWithTheirPlace) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Positions are where the offending node ends. In the first case 4294967296 fills columns 10
    // to 19 after `{"count":`, and for "no extra" the record's closing brace is column 40. A
    // repeated key is refused here, even though the parser keeps both readings. The array form of
    // `Inner` needs exactly two elements, since the optional score has no rule to be left out.
    const Case cases[] = {
        {R"({"count":4294967296,"delta":0,"inner":{"id":"i"},"extra":1})",
         "count out of range u32 at line 1 column 19"},
        {R"({"count":1.0,"delta":0,"inner":{"id":"i"},"extra":1})", "count not u32 at line 1 column 12"},
        {R"({"count":1,"delta":9223372036854775808,"inner":{"id":"i"},"extra":1})",
         "delta out of range i64 at line 1 column 38"},
        {R"({"count":1,"delta":0,"inner":{"id":"i","score":"1"},"extra":1})", "score not f64? at line 1 column 50"},
        {R"({"count":1,"delta":0,"inner":{"id":null},"extra":1})", "id not a string at line 1 column 39"},
        {R"({"count":1,"delta":0,"inner":5,"extra":1})", "not Inner at line 1 column 30"},
        {R"({"count":1,"delta":0,"inner":{"id":"i"},"extra":1,"flag":null})", "flag not a boolean at line 1 column 61"},
        {R"({"count":1,"count":2})", "twice count at line 1 column 20"},
        {R"({"count":1,"delta":0,"inner":{"id":"i"}})", "no extra at line 1 column 40"},
        {R"({"count":1,"delta":0,"inner":{"score":1},"extra":1})", "no id at line 1 column 40"},
        {R"([1,2,["i"],null])", "Inner 1 of 2..2 at line 1 column 10"},
        {R"([1,2,["i",1],null,true,0])", "record 6 of 4..5 at line 1 column 25"},
        {"\"x\"", "not record at line 1 column 3"},
    };
    // Each case must fail with exactly the text that `PlainStyle` builds for it.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.fault) << c.text;
}

}  // namespace
}  // namespace zorvan::base
