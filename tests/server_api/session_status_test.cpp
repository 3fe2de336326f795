// The session status (its record, the request, the history refresh's run over many records)
// and the screen-test upload, against the stand-in and the reference server on 127.0.0.1.
#include <gtest/gtest.h>

#include "base/json_reader.hpp"
#include "platform/fake/fake_clock.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_user_proxy.hpp"
#include "scanner/model/report_json.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/scan_upload.hpp"
#include "server_api/screen_test.hpp"
#include "server_api/session_status.hpp"
#include "support/dropping_listener.hpp"
#include "support/print.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"
#include "support/server_stand_in.hpp"

namespace zorvan::api {
namespace {

using testing::json_answer;
using testing::ReferenceServer;

// Turns a read into "ok" or the fault's text, so a case's fault can be searched for and printed.
std::string read_outcome(std::string_view text) {
    const auto r = read_server_record<SessionStatus>(text);
    return r.ok() ? "ok" : r.error().describe();
}

TEST(SessionStatusRecord, EveryStateInBothFormsAndEveryCertificateForm) {
    // The one certificate that every case carrying one should give, whichever form it is written
    // in.
    const Certificate cert{"ZV-1", "https://c/1"};
    struct Case {
        const char* text;
        SessionStatus expected;
    };
    // A state is read from a plain string or from an object with one key whose value is null, so
    // "published" and {"published":null} agree. The certificate may be null, absent, an object
    // with extra keys, or a two-element array. Unknown keys are skipped at either level. The array
    // form puts status, claimExpiresAt and certificate in that order.
    const Case cases[] = {
        {R"({"status":"created","claimExpiresAt":"e"})", {SessionState::Created, "e", std::nullopt}},
        {R"({"status":"uploaded","claimExpiresAt":"e","certificate":null})",
         {SessionState::Uploaded, "e", std::nullopt}},
        {R"({"status":"published","claimExpiresAt":"e","certificate":{"publicId":"ZV-1","url":"https://c/1"}})",
         {SessionState::Published, "e", cert}},
        {R"({"status":{"expired":null},"claimExpiresAt":"e"})", {SessionState::Expired, "e", std::nullopt}},
        {R"({"certificate":{"url":"https://c/1","more":[1],"publicId":"ZV-1"},"x":{"y":1},"claimExpiresAt":"e","status":{"published":null}})",
         {SessionState::Published, "e", cert}},
        {R"(["uploaded","e",null])", {SessionState::Uploaded, "e", std::nullopt}},
        {R"([{"expired":null},"e",["ZV-1","https://c/1"]])", {SessionState::Expired, "e", cert}},
    };
    for (const auto& c : cases) {
        const auto r = read_server_record<SessionStatus>(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().describe();
        // The whole record is compared, so a state read right next to a certificate read wrong
        // still fails.
        EXPECT_EQ(r.value(), c.expected) << c.text;
    }
}

TEST(SessionStatusRecord, UndecodableAnswersNameTheirFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Variant names are case-sensitive, and the full fault lists the four known ones in order. The
    // object form needs exactly one known key with a null value: a non-null value, two keys or no
    // key each give "invalid type: map". Missing fields are named in declaration order, so
    // {"certificate":null} is reported as missing status first.
    const Case cases[] = {
        {R"({"status":"Published","claimExpiresAt":"e"})",
         "unknown variant `Published`, expected one of `created`, `uploaded`, `published`, `expired`"},
        {R"({"status":"gone","claimExpiresAt":"e"})", "unknown variant `gone`"},
        {R"({"status":{"expired":1},"claimExpiresAt":"e"})", "invalid type: map, expected one of `created`"},
        {R"({"status":{"expired":null,"uploaded":null},"claimExpiresAt":"e"})", "invalid type: map"},
        {R"({"status":{},"claimExpiresAt":"e"})", "invalid type: map"},
        {R"({"status":3,"claimExpiresAt":"e"})", "invalid type: number 3"},
        {R"({"status":null,"claimExpiresAt":"e"})", "invalid type: null"},
        {R"({"claimExpiresAt":"e"})", "missing field `status`"},
        {R"({"certificate":null})", "missing field `status`"},
        {R"({"status":"uploaded"})", "missing field `claimExpiresAt`"},
        {R"({"status":"uploaded","claimExpiresAt":null})", "invalid type: null, expected a string"},
        {R"({"status":"uploaded","status":"expired","claimExpiresAt":"e"})", "duplicate field `status`"},
        {R"({"status":"published","claimExpiresAt":"e","certificate":{"publicId":"p"}})", "missing field `url`"},
        {R"({"status":"published","claimExpiresAt":"e","certificate":{}})", "missing field `publicId`"},
        {R"({"status":"published","claimExpiresAt":"e","certificate":{"publicId":"p","url":"u","url":"v"}})",
         "duplicate field `url`"},
        {R"({"status":"published","claimExpiresAt":"e","certificate":"https://c/1"})", "expected struct Certificate"},
        {R"(["uploaded","e"])", "invalid length 2, expected struct SessionStatus with 3 elements"},
        {R"(["uploaded","e",null,null])", "invalid length 4"},
        {R"(["published","e",["p"]])", "expected struct Certificate with 2 elements"},
        {"\"published\"", "expected struct SessionStatus"},
    };
    for (const auto& c : cases) {
        // Faults are matched as substrings, so each case fixes only the part that tells it apart.
        // The second read only supplies the message.
        EXPECT_NE(read_outcome(c.text).find(c.fault), std::string::npos) << c.text << " gave " << read_outcome(c.text);
    }
}

// One session at the stand-in, created and uploaded as the upload step does it.
std::shared_ptr<const UploadSession> uploaded_session(testing::ServerStandIn& stand_in) {
    win::fake::FakeEnvironment env;
    // The creation answers with the client it used and the created session; both are kept in the
    // UploadSession below.
    auto routed = run_session_create(env, stand_in.url(), {});
    // EXPECT, not ASSERT, because gtest's fatal assertions only work in functions returning void.
    EXPECT_TRUE(routed.ok());
    auto session = std::make_shared<const UploadSession>(UploadSession{routed->client, routed->answer});
    scanner::ScanReport report;
    // The report is tied to the session by the id and nonce from the creation answer, then
    // uploaded through that same session.
    report.session = {session->created.session_id, session->created.nonce};
    EXPECT_TRUE(run_scan_upload(report, session).ok());
    return session;
}

TEST(SessionStatusRequest, GetsWithTheTokenThroughTheSessionsClient) {
    testing::ServerStandIn stand_in;
    const auto session = uploaded_session(stand_in);
    const std::string& id = session->created.session_id;

    // After the upload the session is Uploaded and has no certificate yet.
    auto waiting = run_session_status(session);
    ASSERT_TRUE(waiting.ok()) << format_api_error(waiting.error());
    EXPECT_EQ(waiting->status, SessionState::Uploaded);
    EXPECT_FALSE(waiting->certificate);

    ASSERT_TRUE(stand_in.model().set_session_status(id, "published"));
    auto published = run_session_status(session);
    ASSERT_TRUE(published.ok()) << format_api_error(published.error());
    EXPECT_EQ(published->status, SessionState::Published);
    EXPECT_EQ(published->certificate, (Certificate{id, stand_in.url() + "/c/ZV-" + id}));

    // The last recorded request is the second status query.
    const auto request = stand_in.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/v1/sessions/" + id);
    EXPECT_EQ(request.header("authorization"), "Bearer " + session->created.upload_token);
    // A GET sends no content type and no body.
    EXPECT_FALSE(request.header("content-type"));
    EXPECT_EQ(request.body, "");

    // A token the server does not know is its refusal; a token that cannot form the header
    // fails before anything is sent.
    CreatedSession other = session->created;
    // A copy with only the token changed, sent through the same client, so the 401 can only come
    // from the token.
    other.upload_token = "wrong";
    const auto refused = get_session_status(session->client, other);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(summarize_api_error(refused.error()), "API error unauthorized (HTTP 401)");
    // Counted here to show that the next call sends nothing.
    const std::size_t sent = stand_in.requests().size();
    // A newline cannot be placed in a header value, so the call fails as a network error before
    // any request goes out.
    other.upload_token = "line\nfeed";
    const auto unsendable = get_session_status(session->client, other);
    ASSERT_FALSE(unsendable.ok());
    EXPECT_TRUE(unsendable.error().is<ApiError::Network>());
    EXPECT_EQ(stand_in.requests().size(), sent);
}

// The history refresh's run over several records.
class Refresh : public ::testing::Test {
protected:
    win::fake::FakeEnvironment env;
    // Counts how often the user's proxy setting is read; each run reads it once.
    win::fake::FakeUserProxySettings user_proxy;
    // Advanced only by the tests, so a run's time limit can be reached without real waiting.
    win::fake::FakeClock clock;
    std::vector<std::string> clients_for;  // the base address of every client built

    // Wraps build_api_client and records each base address, so a test can see how many clients a
    // run built and for which servers.
    ClientBuilder counting_builder() {
        return [this](std::string_view base, std::string_view version, std::optional<Proxy> proxy) {
            clients_for.emplace_back(base);
            return build_api_client(base, version, std::move(proxy));
        };
    }

    // Runs one refresh with this fixture's fakes and the counting builder.
    std::vector<EntryStatus> run(std::vector<StatusQuery> queries) {
        return run_session_status_with_proxy(env, user_proxy, clock, std::move(queries), counting_builder());
    }
};

TEST_F(Refresh, AnswersTheRecordsThatSucceededInOrderAndReadsTheProxySettingOnce) {
    ReferenceServer server;
    server.answer_with([](const testing::RecordedRequest& r) -> std::optional<testing::ScriptedAnswer> {
        // Only b is refused. The 401 leaves b's record out of the answer, but it is no reason to
        // skip c on the same server.
        if (r.target == "/api/v1/sessions/b")
            return json_answer(401, R"({"error":{"code":"unauthorized","message":"no"}})");
        return json_answer(200, R"({"status":"uploaded","claimExpiresAt":"e"})");
    });
    // c's base ends in "/", yet its request still goes to /api/v1/sessions/c with its own token,
    // as the third request shows.
    const auto answered =
        run({{"a", server.url(), "ta", "x"}, {"b", server.url(), "tb", "x"}, {"c", server.url() + "/", "tc", "x"}});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].session_id, "a");
    EXPECT_EQ(answered[1].session_id, "c");
    EXPECT_EQ(answered[1].status.status, SessionState::Uploaded);
    EXPECT_EQ(server.requests().at(2).header("authorization"), "Bearer tc");
    EXPECT_EQ(user_proxy.calls(), 1u);

    EXPECT_TRUE(run({}).empty());
    EXPECT_EQ(user_proxy.calls(), 2u);  // read even when there is nothing to ask
}

TEST_F(Refresh, AServerThatCannotBeReachedIsNotAskedAgainInTheSameRun) {
    // Accepts connections and drops them, so a query sent to it fails without an answer.
    testing::DroppingListener dead;
    ReferenceServer live;
    live.answer_always(json_answer(200, R"({"status":"published","claimExpiresAt":"e","certificate":["p","u"]})"));
    const auto answered = run({{"a", dead.url(), "t", "x"},
                               {"b", live.url(), "t", "x"},
                               {"c", dead.url() + "/", "t", "x"},  // the same server, written with a "/"
                               {"d", live.url(), "t", "x"}});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].session_id, "b");
    EXPECT_EQ(answered[1].session_id, "d");
    // Only one connection reached the dead server: once a failed, c was not tried, since it names
    // the same server written with a "/".
    EXPECT_EQ(dead.connections(), 1u);
    // Three clients were built, for a, b and d. c got none because its server had already been
    // given up.
    EXPECT_EQ(clients_for, (std::vector<std::string>{dead.url(), live.url(), live.url()}));
    EXPECT_EQ(live.requests().size(), 2u);

    // A refusal is an answer: the server is there, its next record is asked.
    ReferenceServer refusing;
    refusing.answer_always(json_answer(404, R"({"error":{"code":"not_found","message":"no"}})"));
    // Both records are asked, because a refusal does not mark the server unreachable, though
    // neither record is answered.
    EXPECT_TRUE(run({{"a", refusing.url(), "t", "x"}, {"b", refusing.url(), "t", "x"}}).empty());
    EXPECT_EQ(refusing.requests().size(), 2u);

    // A token that cannot be sent fails without reaching the server: not the server's fault.
    clients_for.clear();
    // The control character keeps a's token out of any header, so a fails before sending. b, on
    // the same server, is still asked and answered.
    const auto after_bad_token = run({{"a", live.url(), "bad\x01token", "x"}, {"b", live.url(), "t", "x"}});
    ASSERT_EQ(after_bad_token.size(), 1u);
    EXPECT_EQ(after_bad_token[0].session_id, "b");
}

TEST_F(Refresh, NoQueryStartsOnceTheTimeIsUp) {
    // Every query takes 40 s of the run's clock: the first starts at 0 s, the second at 40 s,
    // and at 80 s the run answers what it has.
    ReferenceServer slow;
    // Each request moves the run's clock by 40 s, so the limit is reached without real waiting.
    slow.answer_with([this](const testing::RecordedRequest&) -> std::optional<testing::ScriptedAnswer> {
        clock.advance_ms(40'000);
        return json_answer(200, R"({"status":"uploaded","claimExpiresAt":"e"})");
    });
    // Starts at 0 s and 40 s are allowed and none at 80 s, so the limit lies above 40 s and at
    // most 80 s, and c is never asked.
    const auto answered = run({{"a", slow.url(), "t", "x"}, {"b", slow.url(), "t", "x"}, {"c", slow.url(), "t", "x"}});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(slow.requests().size(), 2u);
}

TEST_F(Refresh, ARecordOfAnotherServerUsesTheProxiesOnlyWhenTheFailureCallsForThem) {
    // zorvan.test is not a loopback name, so the fallback may go through the proxies; every
    // route is routed to the one reference server.
    ReferenceServer server;
    // Both proxy sources are set, so a fallback has two proxies to try besides the direct route.
    env.set("HTTP_PROXY", "http://127.0.0.1:1");
    user_proxy.config.proxy = u"127.0.0.1:2";
    std::vector<bool> via_proxy;
    // Records whether a proxy was offered, then builds a client with no proxy whose zorvan.test:80
    // leads to the reference server. Every route therefore reaches the same server.
    const ClientBuilder build = [&](std::string_view base, std::string_view version, std::optional<Proxy> proxy) {
        via_proxy.push_back(proxy.has_value());
        AgentTestRouting routing{{"zorvan.test:80:127.0.0.1:" + std::to_string(server.port())}, std::nullopt};
        return testing::build_routed_api_client(base, version, std::nullopt, routing);
    };
    // Clears the record of routes, sets the server's single answer and runs one query for
    // zorvan.test.
    const auto ask = [&](testing::ScriptedAnswer answer) {
        via_proxy.clear();
        server.answer_always(std::move(answer));
        return run_session_status_with_proxy(env, user_proxy, clock, {{"a", "http://zorvan.test", "t", "x"}}, build);
    };
    // A 503 page fails the record on the direct route alone: a busy server is no reason to try the
    // proxies.
    EXPECT_TRUE(ask(testing::html_answer(503, "<html>busy</html>")).empty());
    EXPECT_EQ(via_proxy, (std::vector<bool>{false}));
    // A 404 HTML page, which a portal could give, sends the run on to both proxies. They reach the
    // same server, so the record is still not answered.
    EXPECT_TRUE(ask(testing::html_answer(404, "<html>portal</html>")).empty());
    EXPECT_EQ(via_proxy, (std::vector<bool>{false, true, true}));  // direct, environment, user's setting
}

TEST(ScreenTestBody, KeysInByteOrderAndNumbersKeepTheirKind) {
    struct Case {
        const char* page;
        const char* body;
    };
    const Case cases[] = {
        {R"({"version":1,"screen":{"width":1920,"height":1080},"colors":["black","white"],"defects":[{"x":12,"y":7,"color":"red"}],"durationMs":41250})",
         R"({"colors":["black","white"],"defects":[{"color":"red","x":12,"y":7}],"durationMs":41250,"screen":{"height":1080,"width":1920},"version":1})"},
        {R"({"a":-5,"b":18446744073709551615,"c":1.5,"d":1e3,"e":123456789012345678901234,"f":0.1,"g":-0})",
         R"({"a":-5,"b":18446744073709551615,"c":1.5,"d":1000.0,"e":1.2345678901234569e23,"f":0.1,"g":0})"},
        {R"({"b":"\u00e9\n\"","B":[true,null]})", "{\"B\":[true,null],\"b\":\"\u00e9\\n\\\"\"}"},
        {"5", "5"},
        {R"("text")", R"("text")"},
        {R"([3,{"z":1,"a":2}])", R"([3,{"a":2,"z":1}])"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        // The page is parsed, then written again by screen_test_body.
        const auto value = base::parse_json_value(c.page);
        ASSERT_TRUE(value.ok()) << c.page;
        EXPECT_EQ(screen_test_body(value.value()), c.body) << c.page;
    }
}

TEST(ScreenTestUpload, PutsTheBodyWithTheTokenAndOnlyNeedsAJsonAnswer) {
    ReferenceServer server;
    // The base ends in "/" and the session id holds a "/"; the target checked below shows how both
    // reach the path.
    auto session =
        std::make_shared<const UploadSession>(UploadSession{build_api_client(server.url() + "/", "0.3.4", std::nullopt),
                                                            CreatedSession{"a/b", "tok", "n", "c", "u", "x", "y"}});
    const auto test = base::parse_json_value(R"({"version":1,"defects":[]})").value();
    // Any JSON with a 200 is enough: null, an empty object, an empty array and a string all
    // succeed.
    for (const char* body : {"null", "{}", "[]", "\"ok\""}) {
        server.answer_next(json_answer(200, body));
        const auto sent = run_screen_test_upload(session, test);
        EXPECT_TRUE(sent.ok()) << body << ": " << format_api_error(sent.error());
    }
    // The last request is the fourth upload's; all four send the same body.
    const auto request = server.requests().back();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/api/v1/sessions/a/b/screen-test");
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
    EXPECT_EQ(request.header("content-type"), "application/json");
    // The body is the test rewritten by screen_test_body, with its keys sorted.
    EXPECT_EQ(request.body, R"({"defects":[],"version":1})");

    // An empty 200 is not JSON, so it is reported as a non-API answer.
    server.answer_next(json_answer(200, ""));
    const auto empty = run_screen_test_upload(session, test);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(summarize_api_error(empty.error()), "non-API response (HTTP 200)");
    // A 204 with no content type and no body fails the same way.
    server.answer_next(testing::ScriptedAnswer{204, std::nullopt, ""});
    const auto no_content = run_screen_test_upload(session, test);
    ASSERT_FALSE(no_content.ok());
    EXPECT_EQ(summarize_api_error(no_content.error()), "non-API response (HTTP 204)");
    // A 410 error envelope with the code "expired" is read as an expiry.
    server.answer_next(json_answer(410, R"({"error":{"code":"expired","message":"gone"}})"));
    const auto expired = run_screen_test_upload(session, test);
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(failure_meaning(expired.error()).kind, FailureKind::Expired);
}

}  // namespace
}  // namespace zorvan::api
