// The record reading rules, on a small record with every kind of field, and the error envelope.
#include <gtest/gtest.h>

#include "server_api/error_body.hpp"
#include "server_api/record_reader.hpp"

namespace zorvan::api {
namespace {

struct Sample {
    std::string id;
    std::uint64_t count = 0;
    std::optional<double> score;
    std::optional<bool> flag;
};

const RecordReader<Sample>& sample_reader() {
    static const RecordReader<Sample> reader(
        "struct Sample", {
                             required_field<Sample, std::string>("id", &Sample::id, read_string),
                             required_field<Sample, std::uint64_t>("count", &Sample::count, read_u64),
                             optional_field<Sample, double>("score", &Sample::score, read_f64),
                             optional_field<Sample, bool>("flag", &Sample::flag, read_bool),
                         });
    return reader;
}

std::string failure(std::string_view text) {
    const auto r = sample_reader().read_text(text);
    return r.ok() ? "ok" : r.error().describe();
}

TEST(Records, ObjectAndArrayFormsRead) {
    const auto a = sample_reader().read_text(R"({"count":3,"zzz":{"deep":[1,{}]},"id":"s","score":1.5})");
    ASSERT_TRUE(a.ok()) << a.error().describe();
    EXPECT_EQ(a->id, "s");
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->score, 1.5);
    EXPECT_FALSE(a->flag);

    const auto b = sample_reader().read_text(" [\"s\", 7, null, true] \r\n\t");
    ASSERT_TRUE(b.ok()) << b.error().describe();
    EXPECT_EQ(b->count, 7u);
    EXPECT_FALSE(b->score);
    EXPECT_EQ(b->flag, true);

    const auto c = sample_reader().read_text(R"({"id":"s","count":0,"score":null,"flag":null})");
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(c->score);
    EXPECT_FALSE(c->flag);
}

TEST(Records, FailuresNameTheFaultAndWhereReadingStopped) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"id":"a","id":"b","count":1})", "duplicate field `id` at line 1 column 18"},
        {R"({"flag":true})", "missing field `id` at line 1 column 13"},
        {R"({"id":"a"})", "missing field `count` at line 1 column 10"},
        {R"({"id":null,"count":1})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"id":"a","count":"5"})", "invalid type: string, expected u64 at line 1 column 21"},
        {R"({"id":"a","count":-1})", "invalid value: number -1, expected u64 at line 1 column 20"},
        {R"({"id":"a","count":1.0})", "invalid type: number 1.0, expected u64 at line 1 column 21"},
        {R"({"id":"a","count":1,"flag":1})", "invalid type: number 1, expected a boolean at line 1 column 28"},
        {"[\"a\",1,null]", "invalid length 3, expected struct Sample with 4 elements at line 1 column 12"},
        {"[\"a\",1,null,null,null]", "invalid length 5, expected struct Sample with 4 elements at line 1 column 22"},
        {"[null,1,null,null]", "invalid type: null, expected a string at line 1 column 5"},
        {"\"text\"", "invalid type: string, expected struct Sample at line 1 column 6"},
        {"{\"id\":\"a\",\n\"count\":1} x", "trailing characters at line 2 column 12"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.expected) << c.text;
}

TEST(Records, KeysMatchExactly) {
    EXPECT_EQ(failure(R"({"ID":"a","Count":1})"), "missing field `id` at line 1 column 20");
}

TEST(ErrorEnvelope, ReadsCodeMessageAndDetails) {
    const auto with = error_body_reader().read_text(
        R"({"error":{"code":"expired","message":"gone","details":{"b":1,"a":[true]}},"other":1})");
    ASSERT_TRUE(with.ok());
    EXPECT_EQ(with->error.code, "expired");
    EXPECT_EQ(with->error.message, "gone");
    EXPECT_EQ(with->error.details, (nlohmann::json{{"a", {true}}, {"b", 1}}));

    for (const char* none : {R"({"error":{"code":"c","message":"m","details":null}})",
                             R"({"error":{"code":"c","message":"m"}})", R"({"error":["c","m",null]})"}) {
        const auto r = error_body_reader().read_text(none);
        ASSERT_TRUE(r.ok()) << none;
        EXPECT_FALSE(r->error.details) << none;
    }
    EXPECT_FALSE(error_body_reader().read_text(R"({"error":{"code":"c"}})").ok());
    EXPECT_FALSE(error_body_reader().read_text(R"({"message":"m"})").ok());
}

}  // namespace
}  // namespace zorvan::api
