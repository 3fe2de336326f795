// The answer rule over every kind of outcome, and the error texts.
#include <gtest/gtest.h>

#include "named_record.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_client.hpp"
#include "server_api/error_body.hpp"
#include "server_api/failure_meaning.hpp"
#include "support/print.hpp"
#include "support/reference_server.hpp"

namespace zorvan::api {
namespace {

// Builds a canned HttpAnswer. The Content-Type header is added only when a value is given, so
// std::nullopt yields an answer with no such header at all, as the "no content type" and "304
// empty" cases need.
HttpAnswer answer(std::uint16_t status, std::optional<std::string> content_type, std::string body) {
    HttpAnswer a;
    a.status = status;
    if (content_type) a.headers.push_back({"Content-Type", *content_type});
    a.body = std::move(body);
    return a;
}

// Runs the answer rule for Named directly on a transport outcome, either an HttpAnswer or a
// SendFailure. This lets every case be driven without a network, with read_server_record doing the
// parse of a 2xx JSON body.
base::Result<Named, ApiError> rule(base::Result<HttpAnswer, SendFailure> sent) {
    return read_api_answer<Named>(std::move(sent), [](std::string_view t) { return read_server_record<Named>(t); });
}

const std::string kJson = "application/json";
using Came = ApiError::Unexpected::Came;

// The expected error for an answer whose body is not the API's JSON. The body text is given as it
// should come out, prefix included, so each case also checks the wording and the cut.
ApiError page(std::uint16_t status, std::string body) { return unexpected_answer(status, std::move(body), Came::Page); }
// The expected error for a JSON answer whose body does not hold the error envelope with both a
// code and a message. Unlike a page, no prefix is added to the kept body.
ApiError bad_envelope(std::uint16_t status, std::string body) {
    return unexpected_answer(status, std::move(body), Came::BadEnvelope);
}
// A body that is not valid UTF-8 becomes a Network error, not an Unexpected answer. It keeps the
// answer's status and the Connected stage, because the head arrived, and this holds whether the
// Content-Type is JSON or not.
ApiError utf8_failure(std::uint16_t status) {
    ApiError::Network e;
    e.text = "the answer's body is not valid UTF-8";
    e.stage = SendStage::Connected;
    e.status = status;
    return ApiError{e};
}

// Each case ends either in the record, whose name must be "n", or in one exact ApiError together
// with the FailureKind that failure_meaning gives it.
TEST(AnswerRule, CasesEndAsRecordOrError) {
    // 150 characters but 151 bytes. A page body is cut to 120 characters, not bytes, so the
    // expected excerpt is substr(0, 121): the two bytes of the first character plus 119 'x'.
    const std::string a150 = "\xc3\xa9" + std::string(149, 'x');  // first character takes two bytes
    // 250 one-byte characters. A bad envelope's body is kept to its first 200, with no mark added.
    const std::string b250(250, 'b');
    // An error envelope whose message is longer than its bound keeps its code; the message is
    // cut (at a character boundary, the mark within the bound). Only the message is cut.
    const auto envelope = [](const std::string& code, const std::string& message) {
        return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
    };
    // 4500 two-byte characters, 9000 bytes in all. The three-byte mark leaves 8189 bytes under the
    // 8192 bound, an odd count, so the cut falls at 8188 bytes (4094 whole characters) rather than
    // inside a character.
    std::string e4500;
    for (int i = 0; i < 4500; ++i) e4500 += "\xc3\xa9";
    // A 65-character code is over the code's bound, so the whole envelope is refused as a bad
    // envelope and its body is kept unchanged. The message is not cut instead.
    const std::string long_code = envelope(std::string(65, 'c'), "m");
    struct Case {
        const char* what;
        HttpAnswer in;
        std::optional<ApiError> expected;  // none: the record
        // Defaults to Network, so every case that names no kind expects a Network failure.
        FailureKind kind = FailureKind::Network;
    };
    // The Content-Type is matched as the exact lowercase text application/json found anywhere in
    // the header value, so "text/plain+application/json" passes. "Application/JSON", or any header
    // value holding a byte above ASCII, gives a page instead. Codes keep their case: RATE_LIMITED
    // at 429 is a Server kind, while rate_limited at 503 is RateLimited. Every 3xx, 304 included,
    // gives redirect_answer whatever its body; 101 and 600 give OddStatus.
    const Case cases[] = {
        {"ok record", answer(200, kJson, R"({"name":"n"})"), std::nullopt},
        {"json with charset, 201", answer(201, "application/json; charset=utf-8", R"({"name":"n"})"), std::nullopt},
        {"json anywhere in the value", answer(200, "text/plain+application/json", R"({"name":"n"})"), std::nullopt},
        {"200 html", answer(200, "text/html", "<html>portal</html>"),
         page(200, "not a Zorvan API response: <html>portal</html>"), FailureKind::Network},
        {"502 html", answer(502, "text/html", "bad gateway"), page(502, "not a Zorvan API response: bad gateway"),
         FailureKind::Server},
        {"407 html", answer(407, "text/html", "auth"), page(407, "not a Zorvan API response: auth"),
         FailureKind::Network},
        {"no content type", answer(200, std::nullopt, R"({"name":"n"})"),
         page(200, R"(not a Zorvan API response: {"name":"n"})")},
        {"media type in other case", answer(200, "Application/JSON", "{}"), page(200, "not a Zorvan API response: {}")},
        {"high byte in content type", answer(200, "application/json; x=\xc3\xa9", "{}"),
         page(200, "not a Zorvan API response: {}")},
        {"150 characters cut to 120", answer(200, "text/plain", a150),
         page(200, "not a Zorvan API response: " + a150.substr(0, 121))},
        // A 2xx JSON answer that is not the record came from the server itself, not from the way.
        {"empty json body", answer(200, kJson, ""), refused_record(200, "EOF while parsing a value at line 1 column 0"),
         FailureKind::BadAnswer},
        {"text after the value", answer(200, kJson, R"({"name":"n"} x)"),
         refused_record(200, "trailing characters at line 1 column 14"), FailureKind::BadAnswer},
        {"repeated key", answer(200, kJson, R"({"name":"n","name":"m"})"),
         refused_record(200, "duplicate field `name` at line 1 column 22"), FailureKind::BadAnswer},
        {"410 envelope", answer(410, kJson, R"({"error":{"code":"expired","message":"M"}})"),
         ApiError{ApiError::Api{"expired", "M", std::nullopt, 410}}, FailureKind::Expired},
        {"envelope without error", answer(400, kJson, R"({"code":"x"})"), bad_envelope(400, R"({"code":"x"})"),
         FailureKind::Network},
        {"envelope without message", answer(400, kJson, R"({"error":{"code":"x"}})"),
         bad_envelope(400, R"({"error":{"code":"x"}})")},
        {"bad envelope cut to 200", answer(500, kJson, b250), bad_envelope(500, b250.substr(0, 200)),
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
        {"code over its bound refused", answer(422, kJson, long_code), bad_envelope(422, long_code)},
        {"body not utf-8", answer(200, kJson, "{\"name\":\"\xff\"}"), utf8_failure(200)},
        {"body not utf-8 on error status", answer(500, "text/html", "\xc3"), utf8_failure(500)},
        // A redirect that reached the rule was not followed: JSON or not, an envelope or not,
        // it is not the API's answer, and its Location (which may carry a token) is not shown.
        {"307 with an envelope", answer(307, kJson, R"({"error":{"code":"moved","message":"M"}})"),
         redirect_answer(307)},
        {"308 html", answer(308, "text/html", "<a href=/x?t=secret>moved</a>"), redirect_answer(308)},
        {"302 with a record", answer(302, kJson, R"({"name":"n"})"), redirect_answer(302)},
        {"300 json", answer(300, kJson, "{}"), redirect_answer(300)},
        {"304 empty", answer(304, std::nullopt, ""), redirect_answer(304)},
        {"101 json", answer(101, kJson, R"({"name":"n"})"),
         unexpected_answer(101, std::string(kStatusNotTheApis), Came::OddStatus)},
        {"600 envelope", answer(600, kJson, R"({"error":{"code":"x","message":"M"}})"),
         unexpected_answer(600, std::string(kStatusNotTheApis), Came::OddStatus), FailureKind::Server},
    };
    // The first failing ASSERT stops the whole loop, so later cases go unchecked until the earlier
    // one passes. Error cases compare the whole ApiError, texts included, and not just its kind.
    for (const auto& c : cases) {
        const auto r = rule(c.in);
        if (!c.expected) {
            // The streamed text is built only when the assertion fails, so r.error() is read only
            // when r holds an error.
            ASSERT_TRUE(r.ok()) << c.what << ": " << format_api_error(r.error());
            EXPECT_EQ(r->name, "n") << c.what;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), *c.expected) << c.what << ": " << format_api_error(r.error());
        EXPECT_EQ(failure_meaning(r.error()).kind, c.kind) << c.what;
    }
}

// The token must be withheld before the message is cut at its bound. If it were cut first, a
// prefix of the token would survive and escape the withholding.
TEST(AnswerRule, AMessageCutAcrossTheTokenKeepsNoPieceOfIt) {
    // The request's token echoed in an error message so that the message's cut at its bound
    // falls inside the token, at each of its bytes: the token is withheld before the cut, so
    // no prefix of it reaches the message or the texts made of it. (No byte of this token
    // occurs in the withheld mark, the filler or the cut's mark.)
    const std::string token = "Zq9-7f3a9c1e5b";
    // Gives screen_answer the request's token, so it can replace the token in an error message
    // before anything is cut.
    const ExcerptRule secret{false, token};
    // 8192 minus the three-byte mark leaves 8189 bytes of message before the cut.
    constexpr std::size_t kKept = 8192 - std::string_view("…").size();  // bytes before the mark
    // inside runs from 1 to one less than the token's length, so the cut lands after each of the
    // token's bytes but never before its first or after its last.
    for (std::size_t inside = 1; inside < token.size(); ++inside) {
        // For inside = 1 there are 8188 'm's. The token's first byte is then byte 8189, the last
        // one the cut keeps.
        const std::string message = std::string(kKept - inside, 'm') + token + " is unknown";
        const std::string body = nlohmann::json{{"error", {{"code", "bad_token"}, {"message", message}}}}.dump();
        const auto r = screen_answer(answer(401, kJson, body), secret);
        ASSERT_FALSE(r.ok());
        ASSERT_TRUE(r.error().is<ApiError::Api>()) << inside;
        const std::string& shown = r.error().as<ApiError::Api>().message;
        // Because the replacement is made first, the kept bytes past the filler are the first
        // `inside` bytes of "[upload token]". For inside = 1 that is 8188 'm's, "[" and the mark.
        EXPECT_EQ(shown, std::string(kKept - inside, 'm') + std::string("[upload token]").substr(0, inside) + "…")
            << inside;
        // Both the message itself and the display text built from it are checked.
        for (const std::string& text : {shown, format_api_error(r.error())}) {
            // Only the token's first byte is looked for. On failure just the text from 20 bytes
            // before the cut point onward is printed, to keep the output short.
            EXPECT_EQ(text.find(token.front()), std::string::npos) << inside << ": ..." << text.substr(kKept - 20);
        }
    }
}

// A transport failure keeps the client's own text unchanged and is marked NotMade, with every
// other Network field left at its default.
TEST(AnswerRule, SendFailureIsNetworkWithTheClientsDescription) {
    const auto r = rule(base::make_err(SendFailure{"Couldn't connect to server"}));
    ASSERT_FALSE(r.ok());
    ApiError::Network expected;
    expected.text = "Couldn't connect to server";
    expected.stage = SendStage::NotMade;
    EXPECT_EQ(r.error(), ApiError{expected});
}

// A body of exactly kMaxAnswerBody bytes is read whole and then judged as a text/plain page. One
// byte more ends the read as a Network failure that still carries the 404 of the head that
// arrived.
TEST(AnswerRule, BodiesOverTenMebibytesAreNetworkFailuresOnTheWire) {
    testing::ReferenceServer server;
    const std::string limit(kMaxAnswerBody, 'a');
    // Queued answers are served in order, so the first call below gets the body at the limit and
    // the second gets the one over it.
    server.answer_next(testing::ScriptedAnswer{200, "text/plain", limit, {}});
    server.answer_next(testing::ScriptedAnswer{404, "text/plain", limit + "a", {}});
    const auto client = build_api_client(server.url(), "0.3.4", std::nullopt);
    const auto at_limit = call_api_ignoring_answer(client, ApiRequest{"GET", "/a", std::nullopt, {}});
    ASSERT_FALSE(at_limit.ok());
    ASSERT_TRUE(at_limit.error().is<ApiError::Unexpected>());  // read whole, then found not to be JSON
    // Even a body this long is shown only as its first 120 characters after the prefix.
    EXPECT_EQ(at_limit.error().as<ApiError::Unexpected>().body, "not a Zorvan API response: " + limit.substr(0, 120));
    const auto over = call_api_ignoring_answer(client, ApiRequest{"GET", "/b", std::nullopt, {}});
    ASSERT_FALSE(over.ok());
    ASSERT_TRUE(over.error().is<ApiError::Network>());
    const auto& cut = over.error().as<ApiError::Network>();
    EXPECT_EQ(cut.text, "the answer's body is larger than 10485760 bytes");
    EXPECT_EQ(cut.status, 404);  // its head came: an answer that could not be read, not no connection
    EXPECT_EQ(cut.stage, SendStage::Connected);
}

// These are the same rules as the canned cases, seen through the real transport. An uppercase type
// and a raw byte above ASCII are refused; a charset parameter is accepted. This shows the header
// reaches the rule unchanged.
TEST(AnswerRule, ContentTypeIsJudgedAsItArrivesOnTheWire) {
    testing::ReferenceServer server;
    server.answer_next(testing::ScriptedAnswer{200, "APPLICATION/JSON", R"({"name":"n"})", {}});
    server.answer_next(testing::ScriptedAnswer{200, "application/json;\xe9", R"({"name":"n"})", {}});
    server.answer_next(testing::ScriptedAnswer{200, "application/json; charset=utf-8", R"({"name":"n"})", {}});
    const auto client = build_api_client(server.url(), "0.3.4", std::nullopt);
    const ApiRequest get{"GET", "/", std::nullopt, {}};
    // The three calls take the three queued answers in order, so the results must follow the same
    // order.
    EXPECT_FALSE(call_api<Named>(client, get).ok());
    EXPECT_FALSE(call_api<Named>(client, get).ok());
    EXPECT_TRUE(call_api<Named>(client, get).ok());
}

// format_api_error gives the display text, with the server's message or body. summarize_api_error
// gives a short log text that holds neither, only the code or the kind and the status.
TEST(ErrorTexts, DisplayAndLogTexts) {
    const ApiError net = network_error("timed out");
    const ApiError api{ApiError::Api{"expired", "M", std::nullopt, 410}};
    const ApiError odd = page(502, "oops");
    EXPECT_EQ(format_api_error(net), "cannot reach the server: timed out");
    EXPECT_EQ(format_api_error(api), "M (expired, HTTP 410)");
    EXPECT_EQ(format_api_error(odd), "unexpected server response (HTTP 502): oops");
    EXPECT_EQ(summarize_api_error(net), "network error");
    EXPECT_EQ(summarize_api_error(api), "API error expired (HTTP 410)");
    EXPECT_EQ(summarize_api_error(odd), "non-API response (HTTP 502)");
    // A request that could not be encoded becomes an Unexpected error with status 0 and
    // Came::NotEncoded, and the encoder's text follows a fixed prefix.
    EXPECT_EQ(encode_failure("bad float"), unexpected_answer(0, "cannot encode request: bad float", Came::NotEncoded));
}

}  // namespace
}  // namespace zorvan::api
