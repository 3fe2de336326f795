// The record reading rules, on a small record with every kind of field, and the error envelope.
#include <gtest/gtest.h>

#include "server_api/error_body.hpp"
#include "server_api/api_record_reader.hpp"

namespace zorvan::api {
namespace {

struct Sample {
    std::string id;
    std::uint64_t count = 0;
    std::optional<double> score;
    std::optional<bool> flag;
};

template <base::FieldsOf<Sample> R, class F>
void describe(R& r, F&& f) {
    f("id", r.id);
    f("count", r.count);
    f("score", r.score);
    f("flag", r.flag);
}

std::string_view record_name(const Sample&) { return "Sample"; }

std::string failure(std::string_view text) {
    const auto r = read_server_record<Sample>(text);
    return r.ok() ? "ok" : r.error().describe();
}

TEST(Records, ObjectAndArrayFormsRead) {
    const auto a = read_server_record<Sample>(R"({"count":3,"zzz":{"deep":[1,{}]},"id":"s","score":1.5})");
    ASSERT_TRUE(a.ok()) << a.error().describe();
    EXPECT_EQ(a->id, "s");
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->score, 1.5);
    EXPECT_FALSE(a->flag);

    const auto b = read_server_record<Sample>(" [\"s\", 7, null, true] \r\n\t");
    ASSERT_TRUE(b.ok()) << b.error().describe();
    EXPECT_EQ(b->count, 7u);
    EXPECT_FALSE(b->score);
    EXPECT_EQ(b->flag, true);

    const auto c = read_server_record<Sample>(R"({"id":"s","count":0,"score":null,"flag":null})");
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
    const auto with = read_server_record<ErrorBody>(
        R"({"error":{"code":"expired","message":"gone","details":{"b":1,"a":[true]}},"other":1})");
    ASSERT_TRUE(with.ok());
    EXPECT_EQ(with->error.code, "expired");
    EXPECT_EQ(with->error.message, "gone");
    EXPECT_EQ(with->error.details, (nlohmann::json{{"a", {true}}, {"b", 1}}));

    for (const char* none : {R"({"error":{"code":"c","message":"m","details":null}})",
                             R"({"error":{"code":"c","message":"m"}})", R"({"error":["c","m",null]})"}) {
        const auto r = read_server_record<ErrorBody>(none);
        ASSERT_TRUE(r.ok()) << none;
        EXPECT_FALSE(r->error.details) << none;
    }
    EXPECT_FALSE(read_server_record<ErrorBody>(R"({"error":{"code":"c"}})").ok());
    EXPECT_FALSE(read_server_record<ErrorBody>(R"({"message":"m"})").ok());
}

}  // namespace
}  // namespace zorvan::api
