// The answer rule over every kind of outcome, the error texts and kinds, and the retriable rule.
#include <gtest/gtest.h>

#include "named_record.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_client.hpp"
#include "server_api/error_body.hpp"
#include "server_api/fallback.hpp"
#include "support/print.hpp"
#include "support/reference_server.hpp"

namespace zorvan::api {
namespace {

HttpAnswer answer(std::uint16_t status, std::optional<std::string> content_type, std::string body) {
    HttpAnswer a;
    a.status = status;
    if (content_type) a.headers.push_back({"Content-Type", *content_type});
    a.body = std::move(body);
    return a;
}

base::Result<Named, ApiError> rule(base::Result<HttpAnswer, SendFailure> sent) {
    return read_api_answer<Named>(std::move(sent), [](std::string_view t) { return read_server_record<Named>(t); });
}

const std::string kJson = "application/json";

TEST(AnswerRule, CasesEndAsRecordOrError) {
    const std::string a150 = "\xc3\xa9" + std::string(149, 'x');  // first character takes two bytes
    const std::string b250(250, 'b');
    // An error envelope whose message is longer than its bound keeps its code; the message is
    // cut (at a character boundary, the mark within the bound). Only the message is cut.
    const auto envelope = [](const std::string& code, const std::string& message) {
        return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
    };
    std::string e4500;
    for (int i = 0; i < 4500; ++i) e4500 += "\xc3\xa9";
    const std::string long_code = envelope(std::string(65, 'c'), "m");
    struct Case {
        const char* what;
        HttpAnswer in;
        std::optional<ApiError> expected;  // none: the record
        FailureKind kind = FailureKind::Network;
    };
    const Case cases[] = {
        {"ok record", answer(200, kJson, R"({"name":"n"})"), std::nullopt},
        {"json with charset, 201", answer(201, "application/json; charset=utf-8", R"({"name":"n"})"), std::nullopt},
        {"json anywhere in the value", answer(200, "text/plain+application/json", R"({"name":"n"})"), std::nullopt},
        {"200 html", answer(200, "text/html", "<html>portal</html>"),
         unexpected_answer(200, "not a Zorvan API response: <html>portal</html>"), FailureKind::Network},
        {"502 html", answer(502, "text/html", "bad gateway"),
         unexpected_answer(502, "not a Zorvan API response: bad gateway"), FailureKind::Server},
        {"407 html", answer(407, "text/html", "auth"), unexpected_answer(407, "not a Zorvan API response: auth"),
         FailureKind::Network},
        {"no content type", answer(200, std::nullopt, R"({"name":"n"})"),
         unexpected_answer(200, R"(not a Zorvan API response: {"name":"n"})")},
        {"media type in other case", answer(200, "Application/JSON", "{}"),
         unexpected_answer(200, "not a Zorvan API response: {}")},
        {"high byte in content type", answer(200, "application/json; x=\xc3\xa9", "{}"),
         unexpected_answer(200, "not a Zorvan API response: {}")},
        {"150 characters cut to 120", answer(200, "text/plain", a150),
         unexpected_answer(200, "not a Zorvan API response: " + a150.substr(0, 121))},
        // A 2xx JSON answer that is not the record came from the server itself, not from the way.
        {"empty json body", answer(200, kJson, ""), refused_record(200, "EOF while parsing a value at line 1 column 0"),
         FailureKind::BadAnswer},
        {"text after the value", answer(200, kJson, R"({"name":"n"} x)"),
         refused_record(200, "trailing characters at line 1 column 14"), FailureKind::BadAnswer},
        {"repeated key", answer(200, kJson, R"({"name":"n","name":"m"})"),
         refused_record(200, "duplicate field `name` at line 1 column 22"), FailureKind::BadAnswer},
        {"410 envelope", answer(410, kJson, R"({"error":{"code":"expired","message":"M"}})"),
         ApiError{ApiError::Api{"expired", "M", std::nullopt, 410}}, FailureKind::Expired},
        {"envelope without error", answer(400, kJson, R"({"code":"x"})"), unexpected_answer(400, R"({"code":"x"})"),
         FailureKind::Network},
        {"envelope without message", answer(400, kJson, R"({"error":{"code":"x"}})"),
         unexpected_answer(400, R"({"error":{"code":"x"}})")},
        {"bad envelope cut to 200", answer(500, kJson, b250), unexpected_answer(500, b250.substr(0, 200)),
         FailureKind::Server},
        {"503 rate limited", answer(503, kJson, R"({"error":{"code":"rate_limited","message":"slow"}})"),
         ApiError{ApiError::Api{"rate_limited", "slow", std::nullopt, 503}}, FailureKind::RateLimited},
        {"code in other case", answer(429, kJson, R"({"error":{"code":"RATE_LIMITED","message":"slow"}})"),
         ApiError{ApiError::Api{"RATE_LIMITED", "slow", std::nullopt, 429}}, FailureKind::Server},
        {"message of 9,000 bytes cut", answer(422, kJson, envelope("invalid_payload", std::string(9000, 'm'))),
         ApiError{ApiError::Api{"invalid_payload", std::string(8189, 'm') + "…", std::nullopt, 422}},
         FailureKind::Rejected},
        {"message at its bound whole", answer(410, kJson, envelope("expired", std::string(8192, 'm'))),
         ApiError{ApiError::Api{"expired", std::string(8192, 'm'), std::nullopt, 410}}, FailureKind::Expired},
        {"message cut before a character", answer(400, kJson, envelope("invalid_code", e4500)),
         ApiError{ApiError::Api{"invalid_code", e4500.substr(0, 8188) + "…", std::nullopt, 400}}, FailureKind::BadCode},
        {"code over its bound refused", answer(422, kJson, long_code), unexpected_answer(422, long_code)},
        {"body not utf-8", answer(200, kJson, "{\"name\":\"\xff\"}"),
         network_error("the answer's body is not valid UTF-8")},
        {"body not utf-8 on error status", answer(500, "text/html", "\xc3"),
         network_error("the answer's body is not valid UTF-8")},
        // A redirect that reached the rule was not followed: JSON or not, an envelope or not,
        // it is not the API's answer, and its Location (which may carry a token) is not shown.
        {"307 with an envelope", answer(307, kJson, R"({"error":{"code":"moved","message":"M"}})"),
         unexpected_answer(307, std::string(kRedirectNotFollowed))},
        {"308 html", answer(308, "text/html", "<a href=/x?t=secret>moved</a>"),
         unexpected_answer(308, std::string(kRedirectNotFollowed))},
        {"302 with a record", answer(302, kJson, R"({"name":"n"})"),
         unexpected_answer(302, std::string(kRedirectNotFollowed))},
        {"300 json", answer(300, kJson, "{}"), unexpected_answer(300, std::string(kRedirectNotFollowed))},
        {"304 empty", answer(304, std::nullopt, ""), unexpected_answer(304, std::string(kRedirectNotFollowed))},
        {"101 json", answer(101, kJson, R"({"name":"n"})"), unexpected_answer(101, std::string(kStatusNotTheApis))},
        {"600 envelope", answer(600, kJson, R"({"error":{"code":"x","message":"M"}})"),
         unexpected_answer(600, std::string(kStatusNotTheApis)), FailureKind::Server},
    };
    for (const auto& c : cases) {
        const auto r = rule(c.in);
        if (!c.expected) {
            ASSERT_TRUE(r.ok()) << c.what << ": " << format_api_error(r.error());
            EXPECT_EQ(r->name, "n") << c.what;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), *c.expected) << c.what << ": " << format_api_error(r.error());
        EXPECT_EQ(failure_kind_of(r.error()), c.kind) << c.what;
    }
}

TEST(AnswerRule, AMessageCutAcrossTheTokenKeepsNoPieceOfIt) {
    // The request's token echoed in an error message so that the message's cut at its bound
    // falls inside the token, at each of its bytes: the token is withheld before the cut, so
    // no prefix of it reaches the message or the texts made of it. (No byte of this token
    // occurs in the withheld mark, the filler or the cut's mark.)
    const std::string token = "Zq9-7f3a9c1e5b";
    const ExcerptRule secret{false, token};
    constexpr std::size_t kKept = 8192 - std::string_view("…").size();  // bytes before the mark
    for (std::size_t inside = 1; inside < token.size(); ++inside) {
        const std::string message = std::string(kKept - inside, 'm') + token + " is unknown";
        const std::string body = nlohmann::json{{"error", {{"code", "bad_token"}, {"message", message}}}}.dump();
        const auto r = screen_answer(answer(401, kJson, body), secret);
        ASSERT_FALSE(r.ok());
        ASSERT_TRUE(r.error().is<ApiError::Api>()) << inside;
        const std::string& shown = r.error().as<ApiError::Api>().message;
        EXPECT_EQ(shown, std::string(kKept - inside, 'm') + std::string("[upload token]").substr(0, inside) + "…")
            << inside;
        for (const std::string& text : {shown, format_api_error(r.error())}) {
            EXPECT_EQ(text.find(token.front()), std::string::npos) << inside << ": ..." << text.substr(kKept - 20);
        }
    }
}

TEST(AnswerRule, SendFailureIsNetworkWithTheClientsDescription) {
    const auto r = rule(base::make_err(SendFailure{"Couldn't connect to server"}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), network_error("Couldn't connect to server"));
}

TEST(AnswerRule, BodiesOverTenMebibytesAreNetworkFailuresOnTheWire) {
    testing::ReferenceServer server;
    const std::string limit(kMaxAnswerBody, 'a');
    server.answer_next(testing::ScriptedAnswer{200, "text/plain", limit, {}});
    server.answer_next(testing::ScriptedAnswer{404, "text/plain", limit + "a", {}});
    const auto client = build_api_client(server.url(), "0.3.4", std::nullopt);
    const auto at_limit = call_api_ignoring_answer(client, ApiRequest{"GET", "/a", std::nullopt, {}});
    ASSERT_FALSE(at_limit.ok());
    ASSERT_TRUE(at_limit.error().is<ApiError::Unexpected>());  // read whole, then found not to be JSON
    EXPECT_EQ(at_limit.error().as<ApiError::Unexpected>().body, "not a Zorvan API response: " + limit.substr(0, 120));
    const auto over = call_api_ignoring_answer(client, ApiRequest{"GET", "/b", std::nullopt, {}});
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), network_error("the answer's body is larger than 10485760 bytes"));
}

TEST(AnswerRule, ContentTypeIsJudgedAsItArrivesOnTheWire) {
    testing::ReferenceServer server;
    server.answer_next(testing::ScriptedAnswer{200, "APPLICATION/JSON", R"({"name":"n"})", {}});
    server.answer_next(testing::ScriptedAnswer{200, "application/json;\xe9", R"({"name":"n"})", {}});
    server.answer_next(testing::ScriptedAnswer{200, "application/json; charset=utf-8", R"({"name":"n"})", {}});
    const auto client = build_api_client(server.url(), "0.3.4", std::nullopt);
    const ApiRequest get{"GET", "/", std::nullopt, {}};
    EXPECT_FALSE(call_api<Named>(client, get).ok());
    EXPECT_FALSE(call_api<Named>(client, get).ok());
    EXPECT_TRUE(call_api<Named>(client, get).ok());
}

TEST(ErrorTexts, DisplayAndLogTexts) {
    const ApiError net = network_error("timed out");
    const ApiError api{ApiError::Api{"expired", "M", std::nullopt, 410}};
    const ApiError odd = unexpected_answer(502, "oops");
    EXPECT_EQ(format_api_error(net), "cannot reach the server: timed out");
    EXPECT_EQ(format_api_error(api), "M (expired, HTTP 410)");
    EXPECT_EQ(format_api_error(odd), "unexpected server response (HTTP 502): oops");
    EXPECT_EQ(summarize_api_error(net), "network error");
    EXPECT_EQ(summarize_api_error(api), "API error expired (HTTP 410)");
    EXPECT_EQ(summarize_api_error(odd), "non-API response (HTTP 502)");
    EXPECT_EQ(encode_failure("bad float"), unexpected_answer(0, "cannot encode request: bad float"));

    const auto classified = classify_api_error(api);
    EXPECT_EQ(classified.kind_name(), "expired");
    EXPECT_EQ(classified.detail, "M (expired, HTTP 410)");
    EXPECT_FALSE(classified.report);
}

TEST(ErrorKinds, KindAndRetriableByError) {
    const auto api = [](std::string code, std::uint16_t status) {
        return ApiError{ApiError::Api{std::move(code), "m", std::nullopt, status}};
    };
    struct Case {
        ApiError error;
        const char* kind;
        bool retriable;
    };
    const Case cases[] = {
        {network_error("x"), "network", true},
        // The server may have acted on a body it took whole: no other route sends it again.
        {network_error("x", true), "network", false},
        {unexpected_answer(0, "x"), "network", true},
        {unexpected_answer(307, "x"), "network", true},
        {unexpected_answer(307, "x", true), "network", false},
        {unexpected_answer(200, "portal", true), "network", true},
        {unexpected_answer(200, "x"), "network", true},
        {refused_record(200, "x"), "badAnswer", true},
        {refused_record(200, "x", true), "badAnswer", false},
        {unexpected_answer(499, "x"), "network", true},
        {unexpected_answer(500, "x"), "server", false},
        {unexpected_answer(503, "x"), "server", false},
        {api("expired", 410), "expired", false},
        {api("rate_limited", 200), "rateLimited", false},
        {api("invalid_code", 400), "badCode", false},
        {api("invalid_payload", 422), "rejected", false},
        {api("no_device_identity", 422), "rejected", false},
        {api("upgrade_required", 426), "upgrade", false},
        {api("Expired", 410), "server", false},
        {api("anything", 404), "server", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(failure_kind_name(failure_kind_of(c.error)), c.kind) << format_api_error(c.error);
        EXPECT_EQ(is_retriable(c.error), c.retriable) << format_api_error(c.error);
    }
}

}  // namespace
}  // namespace zorvan::api
