// The server operations of the upload road and the pickup check: their records, their bodies
// and headers on the wire (against the loopback reference server), the problem report's body
// and the first-run report's outcome rules.
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/json_reader.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_user_proxy.hpp"
#include "scanner/collector.hpp"
#include "scanner/model/report_json.hpp"
#include "server_api/diagnostics.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/first_run.hpp"
#include "server_api/scan_upload.hpp"
#include "server_api/sessions.hpp"
#include "server_api/verifications.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"
#include "support/server_stand_in.hpp"

namespace zorvan::api {
namespace {

using testing::json_answer;
using testing::ReferenceServer;

template <class T>
std::string read_outcome(std::string_view text) {
    const auto r = read_server_record<T>(text);
    return r.ok() ? "ok" : r.error().describe();
}

TEST(SessionRecords, CreatedSessionReadingRules) {
    const std::string full =
        R"({"sessionId":"s","uploadToken":"t","nonce":"n","claimCode":"c","claimUrl":"u","uploadExpiresAt":"x","claimExpiresAt":"y","extra":[1]})";
    const auto ok = read_server_record<CreatedSession>(full);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), (CreatedSession{"s", "t", "n", "c", "u", "x", "y"}));
    EXPECT_EQ(read_outcome<CreatedSession>(R"(["s","t","n","c","u","x","y"])"), "ok");
    EXPECT_NE(read_outcome<CreatedSession>(R"(["s","t","n","c","u","x"])")
                  .find("expected struct CreatedSession with 7 elements"),
              std::string::npos);
    EXPECT_NE(
        read_outcome<CreatedSession>(
            R"({"sessionId":"s","uploadToken":"t","nonce":"n","claimCode":"c","claimUrl":"u","claimExpiresAt":"y"})")
            .find("missing field `uploadExpiresAt`"),
        std::string::npos);
    EXPECT_NE(read_outcome<CreatedSession>(
                  R"({"uploadToken":"t","claimCode":"c","claimUrl":"u","uploadExpiresAt":"x","claimExpiresAt":"y"})")
                  .find("missing field `sessionId`"),
              std::string::npos);
    EXPECT_NE(
        read_outcome<CreatedSession>(
            R"({"sessionId":"s","uploadToken":"t","nonce":"n","claimCode":null,"claimUrl":"u","uploadExpiresAt":"x","claimExpiresAt":"y"})"),
        "ok");
    EXPECT_NE(read_outcome<CreatedSession>("5").find("expected struct CreatedSession"), std::string::npos);
}

TEST(SessionRecords, UploadResultAndGradeReadingRules) {
    const auto whole =
        read_server_record<UploadResult>(R"({"claimExpiresAt":"e","grade":{"score":81,"partial":true}})");
    ASSERT_TRUE(whole.ok()) << whole.error().describe();
    EXPECT_EQ(whole.value(), (UploadResult{std::nullopt, "e", Grade{81.0, std::nullopt, true}}));
    const auto arrays = read_server_record<UploadResult>(R"([null,"e",[72.5,"B",false]])");
    ASSERT_TRUE(arrays.ok()) << arrays.error().describe();
    EXPECT_EQ(arrays->grade, (Grade{72.5, "B", false}));
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {R"({"grade":{"partial":false}})", "missing field `claimExpiresAt`"},
        {R"({})", "missing field `claimExpiresAt`"},
        {R"({"claimExpiresAt":"e"})", "missing field `grade`"},
        {R"({"claimExpiresAt":"e","grade":null})", "invalid type: null"},
        {R"({"claimExpiresAt":"e","grade":{"score":"81","partial":false}})", "invalid type: string"},
        {R"({"claimExpiresAt":"e","grade":{"letter":"A"}})", "missing field `partial`"},
        {R"({"claimExpiresAt":"e","grade":[1,"A"]})", "expected struct Grade with 3 elements"},
        {R"(["c","e"])", "expected struct UploadResult with 3 elements"},
        {R"({"claimCode":"a","claimCode":"b","claimExpiresAt":"e","grade":[null,null,true]})",
         "duplicate field `claimCode`"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(read_outcome<UploadResult>(c.text).find(c.fault), std::string::npos) << c.text;
    }
}

TEST(PickupRecords, PairedCheckAndOutcomeReadingRules) {
    const auto paired = read_server_record<PairedCheck>(
        R"({"verificationId":"v","uploadToken":"t","nonce":"n","uploadExpiresAt":"x","certificate":{"publicId":"p","testedAt":"d","more":1},"x":2})");
    ASSERT_TRUE(paired.ok()) << paired.error().describe();
    EXPECT_EQ(paired->certificate, (CheckedCertificate{"p", std::nullopt, "d"}));
    EXPECT_EQ(read_outcome<PairedCheck>(R"(["v","t","n","x",["p",null,"d"]])"), "ok");
    EXPECT_NE(read_outcome<PairedCheck>(R"({"uploadToken":"t","uploadExpiresAt":"x","certificate":["p",null,"d"]})")
                  .find("missing field `verificationId`"),
              std::string::npos);
    EXPECT_NE(read_outcome<PairedCheck>(
                  R"({"verificationId":"v","uploadToken":"t","nonce":"n","certificate":["p",null,"d"]})")
                  .find("missing field `uploadExpiresAt`"),
              std::string::npos);

    const auto null_result = read_server_record<CheckOutcome>(R"({"result":null})");
    ASSERT_TRUE(null_result.ok());
    EXPECT_TRUE(null_result->result.is_null());
    EXPECT_NE(read_outcome<CheckOutcome>(R"({"other":1})").find("missing field `result`"), std::string::npos);
    const auto wrapped = read_server_record<CheckOutcome>(R"([{"verdict":"match"}])");
    ASSERT_TRUE(wrapped.ok());
    EXPECT_EQ(wrapped->result["verdict"], "match");
}

TEST(PickupRecords, CodeKeepsOnlyAsciiDigits) {
    EXPECT_EQ(ascii_digits("123 456"), "123456");
    EXPECT_EQ(ascii_digits("12-34-567"), "1234567");
    EXPECT_EQ(ascii_digits("\u06F1\u06F2\u06F3\u0661\u0662"), "");  // Persian and Arabic-Indic digits
    EXPECT_EQ(ascii_digits("a1b2"), "12");
}

TEST(Diagnostics, LogIsCutToItsTailAtACharacterBoundary) {
    // The size the server expects, written out: a changed limit in the code must fail here.
    constexpr std::size_t kLimit = 61'440;
    const std::string exact(kLimit, 'a');
    EXPECT_EQ(cut_log(exact), exact);
    const std::string longer = "b" + exact;
    EXPECT_EQ(cut_log(longer), "[...]\n" + exact);
    // The byte at length - 61,440 is the second byte of a two-byte character.
    const std::string split = "\xC3\xA9" + std::string(kLimit - 1, 'c');
    EXPECT_EQ(cut_log(split), "[...]\n" + std::string(kLimit - 1, 'c'));
    EXPECT_EQ(cut_log(""), "");
}

scanner::ScanReport small_report() {
    scanner::ScanReport r;
    r.app = {"0.3.4", "d6ca4aa3d3cc", false};
    r.session = {"s-1", "n-1"};
    r.os = {"Windows 11 Pro", "23H2", "22631", "x64"};
    return r;
}

TEST(Diagnostics, BodyKeepsItsKeyOrderAndLimits) {
    const ApiError api{ApiError::Api{"payload_too_large", "too big", std::nullopt, 413}};
    const auto report = small_report();
    DiagnosticReport d =
        build_diagnostic_report("0.3.4", "d6ca4aa3d3cc", true, "upload", api, "s-1", "[1] x\n", &report);
    const std::string body = diagnostics_body(d);
    EXPECT_EQ(
        body.rfind(
            R"x({"app":{"version":"0.3.4","buildHash":"d6ca4aa3d3cc","elevated":true},"os":{"arch":"x64","build":"22631","name":"Windows 11 Pro","version":"23H2"},"stage":"upload","error":{"code":"payload_too_large","message":"too big (payload_too_large, HTTP 413)"},"sessionId":"s-1","log":"[1] x\n","payload":{"app":)x",
            0),
        0u)
        << body;

    const ApiError network{ApiError::Network{"refused"}};
    DiagnosticReport bare =
        build_diagnostic_report("0.3.4", std::nullopt, false, "connect", network, std::nullopt, "", nullptr);
    EXPECT_EQ(
        diagnostics_body(bare),
        R"({"app":{"version":"0.3.4","buildHash":null,"elevated":false},"os":null,"stage":"connect","error":{"code":null,"message":"cannot reach the server: refused"},"sessionId":null,"log":"","payload":null})");

    // The message is cut to 4,000 characters; 4,000 three-byte characters go whole.
    bare.error.message = std::string(4001, 'm');
    EXPECT_NE(diagnostics_body(bare).find("\"message\":\"" + std::string(4000, 'm') + "\"}"), std::string::npos);
    std::string wide;
    for (int i = 0; i < 4000; ++i) wide += "\u0622";
    bare.error.message = wide;
    EXPECT_NE(diagnostics_body(bare).find(wide), std::string::npos);
}

// The wire: each operation against the stand-in server, checked request by request.
class Operations : public ::testing::Test {
protected:
    testing::ServerStandIn stand_in;
    win::fake::FakeEnvironment env;
    ApiClient client = build_api_client(stand_in.url() + "//", "0.3.4", std::nullopt);
};

TEST_F(Operations, SessionThenScanUploadCarryTheirBodiesAndToken) {
    auto routed = run_session_create(env, stand_in.url() + "/", {});
    ASSERT_TRUE(routed.ok()) << format_api_error(routed.error());
    EXPECT_FALSE(routed->client.has_proxy());
    auto session = std::make_shared<const UploadSession>(UploadSession{routed->client, routed->answer});
    scanner::ScanReport report = small_report();
    report.session = {session->created.session_id, session->created.nonce};
    const auto uploaded = run_scan_upload(report, session);
    ASSERT_TRUE(uploaded.ok()) << format_api_error(uploaded.error());
    EXPECT_EQ(uploaded->grade, (Grade{81.0, "B", false}));
    EXPECT_FALSE(uploaded->claim_code);

    const auto requests = stand_in.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/v1/sessions");
    EXPECT_EQ(requests[0].body, R"({"app":{"version":"0.3.4"}})");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_FALSE(requests[0].header("authorization"));
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].target, "/api/v1/sessions/" + session->created.session_id + "/scan");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer " + session->created.upload_token);
    EXPECT_EQ(requests[1].body, scanner::write_report_json(report));
}

TEST_F(Operations, PathIdentifiersGoInUnchanged) {
    ReferenceServer server;
    server.answer_always(json_answer(202, R"({"claimCode":"","claimExpiresAt":"e","grade":[null,null,true]})"));
    auto session =
        std::make_shared<const UploadSession>(UploadSession{build_api_client(server.url(), "0.3.4", std::nullopt),
                                                            CreatedSession{"a/b?c", "tok", "n", "c", "u", "x", "y"}});
    const auto uploaded = run_scan_upload(small_report(), session);
    ASSERT_TRUE(uploaded.ok()) << format_api_error(uploaded.error());
    EXPECT_EQ(uploaded->claim_code, "");
    EXPECT_EQ(server.requests().at(0).target, "/api/v1/sessions/a/b?c/scan");

    server.answer_always(testing::ScriptedAnswer{204, std::nullopt, ""});
    const auto empty = run_scan_upload(small_report(), session);
    ASSERT_FALSE(empty.ok());
    EXPECT_TRUE(empty.error().is<ApiError::Unexpected>());
}

TEST_F(Operations, PairingAndPickupUploadRelayTheVerdict) {
    const std::string code = stand_in.model().issue_pickup_code(testing::StandInCertificate{"ZV-1", std::nullopt, "t"});
    auto paired = run_api_verification_create(env, client.base, {}, code);
    ASSERT_TRUE(paired.ok()) << format_api_error(paired.error());
    EXPECT_EQ(paired->answer.certificate, (CheckedCertificate{"ZV-1", std::nullopt, "t"}));
    scanner::ScanReport report = small_report();
    report.session = {paired->answer.verification_id, paired->answer.nonce};
    const auto outcome = upload_verification_scan(paired->client, paired->answer, report);
    ASSERT_TRUE(outcome.ok()) << format_api_error(outcome.error());
    EXPECT_EQ(base::write_value(*outcome), R"({"health":[],"parts":[],"verdict":"match"})");

    const auto requests = stand_in.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "{\"code\":\"" + code + "\",\"app\":{\"version\":\"0.3.4\"}}");
    EXPECT_EQ(requests[1].target, "/api/v1/verifications/" + paired->answer.verification_id + "/scan");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer " + paired->answer.upload_token);

    const auto refused = create_verification(client, "000000");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(failure_meaning(refused.error()).kind, FailureKind::BadCode);
}

TEST_F(Operations, ProblemReportGoesDirectlyWithoutASessionAndThroughItsClientWithOne) {
    const ApiError error = unexpected_answer(502, "oops", ApiError::Unexpected::Came::Page);
    auto direct = run_diagnostics_report(
        build_diagnostic_report("0.3.4", "d6ca4aa3d3cc", false, "connect", error, std::nullopt, "log", nullptr),
        stand_in.url() + "/", nullptr);
    ASSERT_TRUE(direct.ok()) << format_api_error(direct.error());
    EXPECT_EQ(direct->rfind("PR-1-", 0), 0u);
    ASSERT_EQ(stand_in.model().diagnostics().size(), 1u);
    EXPECT_EQ(stand_in.requests().at(0).target, "/api/v1/diagnostics");
    EXPECT_FALSE(stand_in.requests().at(0).header("authorization"));

    ReferenceServer other;
    other.answer_always(json_answer(200, R"({"id":5})"));
    auto session = std::make_shared<const UploadSession>(UploadSession{
        build_api_client(other.url(), "0.3.4", std::nullopt), CreatedSession{"s", "t", "n", "c", "u", "x", "y"}});
    auto with_session = run_diagnostics_report(
        build_diagnostic_report("0.3.4", "d6ca4aa3d3cc", false, "upload", error, "s", "log", nullptr), stand_in.url(),
        session);
    ASSERT_FALSE(with_session.ok());
    EXPECT_EQ(summarize_api_error(with_session.error()), "non-API response (HTTP 200)");
    EXPECT_EQ(other.requests().size(), 1u);
}

// The first-run report, with the server named zorvan.test (not loopback, so proxies may be
// tried) and routed to the reference server; every proxy route is a dead end.
class FirstRun : public ::testing::Test {
protected:
    ReferenceServer server;
    win::fake::FakeEnvironment env;
    win::fake::FakeUserProxySettings user_proxy;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zorvan-first-run-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> markers;
    std::vector<bool> routes;  // true for an attempt through a proxy

    void SetUp() override {
        user_proxy.config.proxy = u"127.0.0.1:1";
        env.set("HTTP_PROXY", "http://127.0.0.1:1");
    }

    void run(std::string base = "http://zorvan.test") {
        const ClientBuilder build = [this](std::string_view b, std::string_view v, std::optional<Proxy> proxy) {
            routes.push_back(proxy.has_value());
            AgentTestRouting routing{{"zorvan.test:80:127.0.0.1:" + std::to_string(server.port())}, std::nullopt};
            return testing::build_routed_api_client(b, v, std::move(proxy), routing);
        };
        report_first_run(
            env, user_proxy, std::move(base), dir, "0.3.4",
            [this](const std::filesystem::path& d, const std::string& version) {
                markers.push_back(d.string() + "|" + version);
            },
            build);
    }
};

TEST_F(FirstRun, AnyJsonAnswerWritesTheMarker) {
    for (const char* body : {"null", "{}", "[1,2]", "\"ok\""}) {
        markers.clear();
        server.answer_always(json_answer(200, body));
        run();
        ASSERT_EQ(markers.size(), 1u) << body;
        EXPECT_EQ(markers[0], dir.string() + "|0.3.4");
    }
    EXPECT_EQ(server.requests().back().body, R"({"version":"0.3.4"})");
    EXPECT_EQ(server.requests().back().target, "/api/v1/app/first-run");
    EXPECT_EQ(user_proxy.calls(), 4u);
}

TEST_F(FirstRun, AnAnswerWithoutJsonTriesTheProxiesAndWritesNoMarker) {
    server.answer_always(testing::ScriptedAnswer{204, std::nullopt, ""});
    run();
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(routes, (std::vector<bool>{false, true, true}));  // direct, environment, user's setting
}

TEST_F(FirstRun, AnErrorEnvelopeStopsAtOnce) {
    server.answer_always(json_answer(403, R"({"error":{"code":"forbidden","message":"no"}})"));
    run();
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(routes, (std::vector<bool>{false}));
}

TEST_F(FirstRun, AnUnreachableLoopbackServerTriesNoProxy) {
    run("http://127.0.0.1:" + std::to_string(testing::free_port()));
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(routes, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace zorvan::api
