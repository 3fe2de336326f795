// The record reading rules, on a small record with every kind of field, and the error envelope.
#include <gtest/gtest.h>

#include <functional>

#include "server_api/api_record_reader.hpp"
#include "server_api/diagnostics.hpp"
#include "server_api/error_body.hpp"
#include "server_api/scan_upload.hpp"
#include "server_api/session_status.hpp"
#include "server_api/sessions.hpp"
#include "server_api/verifications.hpp"

namespace zorvan::api {
namespace {

// A record with one field of each kind the reader handles: a string, an unsigned 64-bit count, an
// optional double and an optional bool. The two plain fields must be present; the optional ones
// may be absent or null, and either way stay empty.
struct Sample {
    std::string id;
    std::uint64_t count = 0;
    std::optional<double> score;
    std::optional<bool> flag;
};

// The order of this list is the order of the array form, so ["s", 7, null, true] fills id, count,
// score and flag in turn. Its names are the keys of the object form, matched byte for byte.
template <base::FieldsOf<Sample> R, class F>
void describe(R& r, F&& f) {
    f("id", r.id);
    f("count", r.count);
    f("score", r.score);
    f("flag", r.flag);
}

// The name given here appears in faults such as "expected struct Sample with 4 elements".
std::string_view record_name(const Sample&) { return "Sample"; }

// Turns a read into one string, "ok" or the fault's text, so each case is checked with a single
// comparison.
std::string failure(std::string_view text) {
    const auto r = read_server_record<Sample>(text);
    return r.ok() ? "ok" : r.error().describe();
}

TEST(Records, ObjectAndArrayFormsRead) {
    // Keys may come in any order, and the unknown key "zzz" is skipped along with its nested
    // value. The absent flag leaves its optional empty.
    const auto a = read_server_record<Sample>(R"({"count":3,"zzz":{"deep":[1,{}]},"id":"s","score":1.5})");
    ASSERT_TRUE(a.ok()) << a.error().describe();
    EXPECT_EQ(a->id, "s");
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->score, 1.5);
    EXPECT_FALSE(a->flag);

    // Whitespace around the value is allowed, carriage return and tab included. The array's null
    // leaves score empty, while true fills flag.
    const auto b = read_server_record<Sample>(" [\"s\", 7, null, true] \r\n\t");
    ASSERT_TRUE(b.ok()) << b.error().describe();
    EXPECT_EQ(b->count, 7u);
    EXPECT_FALSE(b->score);
    EXPECT_EQ(b->flag, true);

    // An explicit null reads the same as an absent optional field, and a count of 0 is read like
    // any other value.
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
    // Line and column name the last character read, counted from 1. In the first case column 18 is
    // the quote closing "b", so a duplicate is reported once its value is read. A missing field is
    // reported at the closing brace, column 13 of {"flag":true}. A wrong length is reported at the
    // closing bracket, after every element is read, so five elements give "invalid length 5" at
    // column 22. An empty text stops at column 0.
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
    // A negative count is an invalid value, while 1.0 is an invalid type for u64 even though it is
    // whole. The streamed text shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.expected) << c.text;
}

TEST(Records, KeysMatchExactly) {
    // Keys are case-sensitive, so "ID" and "Count" are skipped as unknown. Of the two missing
    // fields, the first in declaration order, id, is named, at the closing brace in column 20.
    EXPECT_EQ(failure(R"({"ID":"a","Count":1})"), "missing field `id` at line 1 column 20");
}

// Every text of every answer record has a bound: at the bound the answer reads, one byte more
// makes it malformed, and the fault names the field and the length without repeating the text.
TEST(Records, EveryAnswerTextHasItsBound) {
    using Reader = std::function<std::optional<std::string>(std::string_view)>;
    // Builds a type-erased Reader for any record type, so records of different types fit in one
    // table. The Reader answers std::nullopt when the text reads, and the fault's text otherwise.
    const auto reader = []<class T>(std::type_identity<T>) -> Reader {
        return [](std::string_view text) -> std::optional<std::string> {
            const auto r = read_server_record<T>(text);
            if (r.ok()) return std::nullopt;
            return r.error().describe();
        };
    };
    // One answer record under test: a name for messages, a reader for its type, an answer that
    // reads as it stands, and the bounded strings inside that answer.
    struct Record {
        const char* name;
        Reader read;
        nlohmann::json answer;
        std::vector<std::pair<const char*, std::size_t>> texts;  // JSON pointer, bound in bytes
    };
    // Every string in these answers is one letter long. When one field is stretched to its bound,
    // the others stay far below theirs and cannot cause a fault.
    const std::vector<Record> records = {
        {"CreatedSession",
         reader(std::type_identity<CreatedSession>{}),
         {{"sessionId", "s"},
          {"uploadToken", "t"},
          {"nonce", "n"},
          {"claimCode", "c"},
          {"claimUrl", "u"},
          {"uploadExpiresAt", "x"},
          {"claimExpiresAt", "y"}},
         {{"/sessionId", 128},
          {"/uploadToken", 4096},
          {"/nonce", 256},
          {"/claimCode", 64},
          {"/claimUrl", 2048},
          {"/uploadExpiresAt", 64},
          {"/claimExpiresAt", 64}}},
        {"UploadResult",
         reader(std::type_identity<UploadResult>{}),
         {{"claimCode", "c"}, {"claimExpiresAt", "x"}, {"grade", {{"score", 1}, {"letter", "B"}, {"partial", false}}}},
         {{"/claimCode", 64}, {"/claimExpiresAt", 64}, {"/grade/letter", 64}}},
        {"SessionStatus",
         reader(std::type_identity<SessionStatus>{}),
         {{"status", "published"}, {"claimExpiresAt", "x"}, {"certificate", {{"publicId", "p"}, {"url", "u"}}}},
         {{"/claimExpiresAt", 64}, {"/certificate/publicId", 128}, {"/certificate/url", 2048}}},
        {"PairedCheck",
         reader(std::type_identity<PairedCheck>{}),
         {{"verificationId", "v"},
          {"uploadToken", "t"},
          {"nonce", "n"},
          {"uploadExpiresAt", "x"},
          {"certificate", {{"publicId", "p"}, {"model", "m"}, {"testedAt", "t"}}}},
         {{"/verificationId", 128},
          {"/uploadToken", 4096},
          {"/nonce", 256},
          {"/uploadExpiresAt", 64},
          {"/certificate/publicId", 128},
          {"/certificate/model", 256},
          {"/certificate/testedAt", 64}}},
        {"ErrorBody",
         reader(std::type_identity<ErrorBody>{}),
         {{"error", {{"code", "c"}, {"message", "m"}}}},
         {{"/error/code", 64}}},  // the message is cut by the answer rule, never refused
        {"Created", reader(std::type_identity<Created>{}), {{"id", "i"}}, {{"/id", 128}}},
    };
    for (const Record& record : records) {
        // The unchanged answer must read first; otherwise a fault after stretching could come from
        // the answer itself.
        ASSERT_EQ(record.read(record.answer.dump()), std::nullopt) << record.name;
        for (const auto& [pointer, bound] : record.texts) {
            const std::string where = std::string(record.name) + pointer;
            // A fresh copy for each field, so each field is stretched alone.
            nlohmann::json answer = record.answer;
            // Exactly the bound, in bytes of 'a', must still read.
            answer[nlohmann::json::json_pointer(pointer)] = std::string(bound, 'a');
            EXPECT_EQ(record.read(answer.dump()), std::nullopt) << where;
            answer[nlohmann::json::json_pointer(pointer)] = std::string(bound + 1, 'a');
            const auto fault = record.read(answer.dump());
            ASSERT_TRUE(fault) << where;
            // The key is the pointer's last segment: "/grade/letter" gives "letter", so the fault
            // names the field by its own key, not by its path.
            const std::string key = std::string(pointer).substr(std::string(pointer).rfind('/') + 1);
            EXPECT_EQ(fault->rfind("invalid length " + std::to_string(bound + 1) + " for `" + key +
                                       "`, expected a string of at most " + std::to_string(bound) + " bytes at line 1",
                                   0),
                      0u)
                << where << ": " << *fault;
            // The refused text itself must not be copied into the fault.
            EXPECT_EQ(fault->find(std::string(bound + 1, 'a')), std::string::npos) << where;
        }
    }
    // The bound counts bytes: 1,025 two-byte characters are 2,050 bytes.
    std::string persian;
    for (int i = 0; i < 1025; ++i) persian += "ک";
    // Certificate is read on its own here, with the same 2048-byte url bound it has inside
    // SessionStatus.
    nlohmann::json certificate = {{"publicId", "p"}, {"url", persian}};
    EXPECT_TRUE(
        read_server_record<Certificate>(certificate.dump()).error().describe().starts_with("invalid length 2050 "));
    // The array form is held to the same bounds.
    EXPECT_FALSE(read_server_record<Certificate>(nlohmann::json::array({"p", std::string(2049, 'u')}).dump()).ok());
}

TEST(ErrorEnvelope, ReadsCodeMessageAndDetails) {
    // The unknown top-level key "other" is skipped, and details is kept as a JSON value.
    const auto with = read_server_record<ErrorBody>(
        R"({"error":{"code":"expired","message":"gone","details":{"b":1,"a":[true]}},"other":1})");
    ASSERT_TRUE(with.ok());
    EXPECT_EQ(with->error.code, "expired");
    EXPECT_EQ(with->error.message, "gone");
    // nlohmann::json compares objects by content, so the key order written here need not match the
    // answer's.
    EXPECT_EQ(with->error.details, (nlohmann::json{{"a", {true}}, {"b", 1}}));

    // Three ways to have no details: an explicit null, no key at all, and the array form, whose
    // third element is details.
    for (const char* none : {R"({"error":{"code":"c","message":"m","details":null}})",
                             R"({"error":{"code":"c","message":"m"}})", R"({"error":["c","m",null]})"}) {
        const auto r = read_server_record<ErrorBody>(none);
        ASSERT_TRUE(r.ok()) << none;
        EXPECT_FALSE(r->error.details) << none;
    }
    // A 9000-byte message is kept whole, because the record reader sets no bound on it.
    const auto long_message = read_server_record<ErrorBody>(
        nlohmann::json{{"error", {{"code", "c"}, {"message", std::string(9000, 'm')}}}}.dump());
    ASSERT_TRUE(long_message.ok());
    EXPECT_EQ(long_message->error.message.size(), 9000u);
    // The message is required, and so is the error object around it.
    EXPECT_FALSE(read_server_record<ErrorBody>(R"({"error":{"code":"c"}})").ok());
    EXPECT_FALSE(read_server_record<ErrorBody>(R"({"message":"m"})").ok());
}

}  // namespace
}  // namespace zorvan::api
