// The submit command end to end: the real upload step against the stand-in server over HTTP,
// the real collector on the fake platform, the history file in a temporary folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/history/history_store.hpp"
#include "app/state/command_failure.hpp"
#include "app/upload/upload_step.hpp"
#include "server_api/diagnostics.hpp"
#include "server_api/text_bounds.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using app::Entry;

class Submit : public UploadFixture {
protected:
    std::vector<Entry> history() { return app::load_history(history_file(), fake.clock); }
    std::shared_ptr<const api::UploadSession> current_session() {
        auto guard = state->session.lock();
        return *guard;
    }
};

TEST_F(Submit, TheWholeRoadAnswersTheClaimAndRecordsTheUpload) {
    const Reply reply = call("submit");
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto sessions = stand_in.model().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const StandInSession& s = sessions[0];
    EXPECT_EQ(reply.json, "{\"claimCode\":\"" + s.claim_code + "\",\"claimUrl\":\"" + stand_in.url() + "/claim/" +
                              s.claim_code + "\",\"claimExpiresAt\":\"" + s.claim_expires_at +
                              "\",\"gradeLetter\":\"B\",\"gradeScore\":81.0,\"gradePartial\":false,\"viaProxy\":false,"
                              "\"historyError\":null,\"historyKeptAs\":null,\"unconfirmed\":false,\"sessionId\":\"" +
                              s.id + "\",\"gradeUnknown\":false,\"recordNotSettled\":null}");

    // Session created, report scanned for it (raw data keys present) and uploaded with its token.
    const auto requests = stand_in.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/sessions");
    EXPECT_EQ(requests[1].target, "/api/v1/sessions/" + s.id + "/scan");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer " + s.token);
    const nlohmann::json scan = value_of(requests[1].body);
    EXPECT_EQ(scan["session"]["id"], s.id);
    EXPECT_EQ(scan["session"]["nonce"], s.nonce);
    EXPECT_TRUE(scan["identity"].contains("rawSmbios"));

    // The history record, every field.
    Entry expected;
    expected.session_id = s.id;
    expected.server = stand_in.url();
    expected.upload_token = s.token;
    expected.sent_at = win::fake::FakeClock::kStartUnixMs;
    expected.manufacturer = scan["identity"]["manufacturer"].is_string()
                                ? std::optional(scan["identity"]["manufacturer"].get<std::string>())
                                : std::nullopt;
    expected.model = scan["identity"]["model"].is_string() ? std::optional(scan["identity"]["model"].get<std::string>())
                                                           : std::nullopt;
    expected.grade_letter = "B";
    expected.grade_score = 81.0;
    expected.claim_code = s.claim_code;
    expected.claim_url = stand_in.url() + "/claim/" + s.claim_code;
    expected.claim_expires_at = s.claim_expires_at;
    EXPECT_EQ(history(), std::vector<Entry>{expected});

    ASSERT_TRUE(current_session());
    EXPECT_EQ(current_session()->created.session_id, s.id);
    EXPECT_FALSE(current_session()->client.has_proxy());
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"connecting to " + stand_in.url(), "connected (direct); session " + s.id,
                                        "uploaded; grade Some(\"B\") (Some(81.0))"}));
    EXPECT_EQ(log().find(s.token), std::string::npos);

    // A second submit makes a new session: it goes first and becomes the current one.
    ASSERT_TRUE(call("submit").ok);
    const auto second = stand_in.model().sessions().at(1);
    const auto records = history();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].session_id, second.id);
    EXPECT_EQ(records[1].session_id, s.id);
    EXPECT_EQ(current_session()->created.session_id, second.id);
}

TEST_F(Submit, TheUploadAnswersClaimCodeAndAnEmptyGradeCarryThrough) {
    StandInSettings settings;
    settings.upload_claim_code = "";
    settings.grade = {std::nullopt, std::nullopt, true};
    stand_in.model().set_settings(settings);
    const Reply reply = call("submit");
    ASSERT_TRUE(reply.ok) << reply.json;
    const nlohmann::json v = value_of(reply.json);
    EXPECT_EQ(v["claimCode"], "");
    EXPECT_TRUE(v["gradeLetter"].is_null());
    EXPECT_TRUE(v["gradeScore"].is_null());
    EXPECT_EQ(v["gradePartial"], true);
    EXPECT_EQ(history().at(0).claim_code, "");
    EXPECT_EQ(log_lines().back(), "uploaded; grade None (None)");
}

struct StageCase {
    const char* name;
    const char* method;
    const char* path;  // the request that fails
    ScriptedAnswer answer;
    const char* kind;
    const char* summary;
    bool problem_report;
    bool payload;
};

TEST_F(Submit, EachFailingStageGivesItsKindItsLogAndItsProblemReport) {
    const StageCase cases[] = {
        {"connect refused", "POST", "/api/v1/sessions", error_envelope(503, "maintenance", "down"), "server",
         "API error maintenance (HTTP 503)", true, false},
        {"connect expired", "POST", "/api/v1/sessions", error_envelope(410, "expired", "old"), "expired",
         "API error expired (HTTP 410)", true, false},
        {"connect rate limited", "POST", "/api/v1/sessions", error_envelope(429, "rate_limited", "slow"), "rateLimited",
         "API error rate_limited (HTTP 429)", false, false},
        {"connect upgrade", "POST", "/api/v1/sessions", error_envelope(426, "upgrade_required", "new"), "upgrade",
         "API error upgrade_required (HTTP 426)", false, false},
        {"upload too large", "PUT", "/api/v1/sessions/", error_envelope(413, "payload_too_large", "big"), "server",
         "API error payload_too_large (HTTP 413)", true, false},
        {"upload server error", "PUT", "/api/v1/sessions/", error_envelope(500, "internal", "boom"), "server",
         "API error internal (HTTP 500)", true, true},
        {"upload rejected", "PUT", "/api/v1/sessions/", error_envelope(422, "invalid_payload", "bad"), "rejected",
         "API error invalid_payload (HTTP 422)", true, true},
        // A message past its bound is cut; the code still decides the kind and the report.
        {"upload rejected at length", "PUT", "/api/v1/sessions/",
         error_envelope(422, "invalid_payload", std::string(9000, 'm')), "rejected",
         "API error invalid_payload (HTTP 422)", true, true},
        {"upload rate limited", "PUT", "/api/v1/sessions/", error_envelope(429, "rate_limited", "slow"), "rateLimited",
         "API error rate_limited (HTTP 429)", false, false},
        {"upload html 407", "PUT", "/api/v1/sessions/", html_answer(407, "proxy"), "network",
         "non-API response (HTTP 407)", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto guard = state->log.lock();
            guard->clear();
        }
        const std::size_t reports_before = stand_in.model().diagnostics().size();
        const std::size_t sessions_before = stand_in.model().sessions().size();
        stand_in.model().fail_next(c.method, c.path, c.answer);
        const Reply reply = call("submit");
        ASSERT_FALSE(reply.ok);
        const nlohmann::json failure = value_of(reply.json);
        EXPECT_EQ(failure["kind"], c.kind);
        // Each is an answer that came (a refusal, the server's error, a proxy's refusal): none
        // is an answer lost.
        EXPECT_EQ(failure.size(), 4u);
        EXPECT_FALSE(failure.contains("answerLost"));
        EXPECT_TRUE(failure["reach"].is_string());

        const bool upload = std::string(c.method) == "PUT";
        std::vector<std::string> lines{"connecting to " + stand_in.url()};
        std::string session_id;
        if (upload) {
            session_id = stand_in.model().sessions().at(sessions_before).id;
            lines.push_back("connected (direct); session " + session_id);
            // A server error to a whole upload: the record is kept first, then the server is
            // asked; it still has the session as "created", so the report is not there, the
            // record goes again and the failure stands.
            if (c.answer.status >= 500) {
                lines.push_back("upload answered with a server error: " + std::string(c.summary) +
                                "; keeping its record as not confirmed and asking the server for the session's "
                                "status");
                lines.push_back("session status created");
                lines.push_back("the record kept as not confirmed was taken out of the history again");
            }
        }
        lines.push_back(std::string(upload ? "upload failed: " : "connect failed: ") + c.summary);

        const auto reports = stand_in.model().diagnostics();
        if (!c.problem_report) {
            EXPECT_EQ(reports.size(), reports_before);
            EXPECT_TRUE(failure["report"].is_null());
            EXPECT_EQ(log_lines(), lines);
            continue;
        }
        ASSERT_EQ(reports.size(), reports_before + 1);
        ASSERT_TRUE(failure["report"].is_string());
        const std::string reference = failure["report"];
        lines.push_back("problem report sent: " + reference);
        EXPECT_EQ(log_lines(), lines);

        const nlohmann::json report = value_of(reports.back());
        EXPECT_EQ(report["stage"], upload ? "upload" : "connect");
        const std::string detail = failure["detail"];
        EXPECT_EQ(report["error"]["message"], base::truncate_chars(detail, api::kDiagnosticMessageChars));
        if (c.answer.body.size() > api::kMessageBytes) {  // its message is past the bound
            EXPECT_EQ(detail, std::string(api::kMessageBytes - 3, 'm') + "… (invalid_payload, HTTP 422)");
        }
        if (c.answer.content_type == "application/json" && value_of(c.answer.body).contains("error")) {
            EXPECT_EQ(report["error"]["code"], value_of(c.answer.body)["error"]["code"]);
        } else {
            EXPECT_TRUE(report["error"]["code"].is_null());
        }
        EXPECT_EQ(report["sessionId"], upload ? nlohmann::json(session_id) : nlohmann::json());
        EXPECT_EQ(report["payload"].is_object(), c.payload);
        EXPECT_EQ(report["os"].is_object(), c.payload);
        if (c.payload) {
            EXPECT_EQ(report["payload"]["session"]["id"], session_id);
        }
        // The log it carries ends with the failure line, never with its own outcome.
        const std::string carried = report["log"];
        EXPECT_NE(carried.find(lines[lines.size() - 2] + "\n"), std::string::npos);
        EXPECT_EQ(carried.find("problem report"), std::string::npos);
        EXPECT_EQ(report["app"]["version"], "0.3.4");
        EXPECT_EQ(report["app"]["buildHash"], "d6ca4aa3d3cc");
    }
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(*state->session.lock());
}

TEST_F(Submit, AProblemReportThatFailsLeavesTheReferenceNull) {
    stand_in.model().fail_next("POST", "/api/v1/sessions", error_envelope(500, "internal", "x"));
    stand_in.model().fail_next("POST", "/api/v1/diagnostics", html_answer(502, "bad gateway"));
    const Reply reply = call("submit");
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.json,
              R"x({"detail":"x (internal, HTTP 500)","kind":"server","reach":"serverError","report":null})x");
    EXPECT_EQ(log_lines().back(), "problem report failed: non-API response (HTTP 502)");
}

TEST_F(Submit, AnUnreachableServerIsANetworkFailureWithoutReport) {
    fake.environment.set("ZORVAN_SERVER", "http://127.0.0.1:1");
    const Reply reply = call("submit");
    ASSERT_FALSE(reply.ok);
    const nlohmann::json failure = value_of(reply.json);
    EXPECT_EQ(failure["kind"], "network");
    EXPECT_TRUE(failure["report"].is_null());
    EXPECT_EQ(log_lines().back(), "connect failed: network error");
}

TEST_F(Submit, CredentialsInTheServerAddressAndTheTokenNeverReachLogOrProblemReport) {
    const std::string host = stand_in.url().substr(std::string("http://").size());
    fake.environment.set("ZORVAN_SERVER", "http://alice:s3cr3t@" + host + "/");
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(500, "internal", "x"));
    const Reply reply = call("submit");
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(log_lines().front(), "connecting to http://" + host + "/");
    const std::string token = stand_in.model().sessions().at(0).token;
    const std::string report = stand_in.model().diagnostics().at(0);
    for (const std::string& secret : {std::string("s3cr3t"), std::string("alice"), token}) {
        EXPECT_EQ(log().find(secret), std::string::npos) << secret;
        EXPECT_EQ(report.find(secret), std::string::npos) << secret;
    }
}

TEST_F(Submit, ATokenTheServerEchoesTwiceIsWithheldEverywhereItWouldLeave) {
    const std::string token = "tok-echo-5d81c7e2a9";
    const std::string session = R"({"sessionId":"s-echo","uploadToken":")" + token +
                                R"(","nonce":"n-1","claimCode":"ECHO42","claimUrl":"https://z.test/c/ECHO42",)"
                                R"("uploadExpiresAt":"2030-01-01T00:00:00Z","claimExpiresAt":"2030-01-01T00:00:00Z"})";
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        std::string detail;   // the page's failure text; empty: the send is not a failure
        nlohmann::json code;  // the problem report's error code
    };
    const Case cases[] = {
        {"twice in the message", error_envelope(422, "invalid_payload", "token " + token + " is not " + token + "!"),
         "token [upload token] is not [upload token]! (invalid_payload, HTTP 422)", "invalid_payload"},
        {"side by side in the code and the message", error_envelope(500, token + token, token),
         "[upload token] ([upload token][upload token], HTTP 500)", "[upload token][upload token]"},
        // A page may be a gateway's in front of a server that kept the report: not confirmed, no failure.
        {"twice in a page that is no API answer", html_answer(503, "<p>" + token + "</p><p>Bearer " + token + "</p>"),
         "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in.model().fail_next("POST", "/api/v1/sessions", json_answer(200, session));
        stand_in.model().fail_next("PUT", "/api/v1/sessions/s-echo/", c.answer);
        // Asked after a server error, the server has the session as "created": the failure stands.
        stand_in.model().fail_next(
            "GET", "/api/v1/sessions/s-echo",
            json_answer(200, R"({"status":"created","claimExpiresAt":"2030-01-01T00:00:00Z","certificate":null})"));
        const std::size_t reports_before = stand_in.model().diagnostics().size();
        const Reply reply = call("submit");
        const auto reports = stand_in.model().diagnostics();
        if (c.detail.empty()) {
            ASSERT_TRUE(reply.ok) << reply.json;
            EXPECT_EQ(value_of(reply.json)["unconfirmed"], true);
            EXPECT_EQ(reports.size(), reports_before);
        } else {
            ASSERT_FALSE(reply.ok);
            EXPECT_EQ(value_of(reply.json)["detail"], c.detail);
            ASSERT_EQ(reports.size(), reports_before + 1);
            const nlohmann::json report = value_of(reports.back());
            EXPECT_EQ(report["error"]["message"], c.detail);
            EXPECT_EQ(report["error"]["code"], c.code);
        }
        // No piece of the token anywhere: not on the page, not in a report, not in the log.
        for (const std::string& where : {reply.json, reports.empty() ? std::string() : reports.back(), log()}) {
            EXPECT_EQ(where.find("tok-echo"), std::string::npos) << where;
            EXPECT_EQ(where.find("5d81c7e2a9"), std::string::npos) << where;
        }
    }
}

TEST_F(Submit, ServerTextCannotForgeLogLines) {
    // Every value from outside is escaped where it enters a line: a server-made session id
    // and error code, with line breaks and the Unicode line separator.
    stand_in.model().fail_next(
        "POST", "/api/v1/sessions",
        json_answer(200, R"({"sessionId":"s-1\n[0] forged line\u2028[0] and another","uploadToken":"t","nonce":"n",)"
                         R"("claimCode":"C","claimUrl":"u","uploadExpiresAt":"x","claimExpiresAt":"x"})"));
    ASSERT_FALSE(call("submit").ok);  // the id makes no usable upload address
    stand_in.model().fail_next("POST", "/api/v1/sessions", error_envelope(400, "bad\r\n[0] forged", "m"));
    ASSERT_FALSE(call("submit").ok);
    const std::string text = log();
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines) {
        EXPECT_EQ(text[at], '[') << text.substr(at);
        EXPECT_NE(text.compare(at, 3, "[0]"), 0) << text.substr(at);
    }
    EXPECT_EQ(text.find("\u2028"), std::string::npos);
    EXPECT_NE(text.find("session s-1\\n[0] forged line\\u{2028}[0] and another\n"), std::string::npos) << text;
    EXPECT_NE(text.find("connect failed: API error bad\\r\\n[0] forged (HTTP 400)\n"), std::string::npos) << text;
}

TEST_F(Submit, ASessionAnswerThatIsNoApiAnswerKeepsItsTokenOffThePageAndTheReport) {
    const std::string page = "<html>sessionId=s uploadToken=tok-leaked-1234</html>";
    stand_in.model().fail_next("POST", "/api/v1/sessions", html_answer(503, page));
    const Reply reply = call("submit");
    ASSERT_FALSE(reply.ok);
    const nlohmann::json failure = value_of(reply.json);
    EXPECT_EQ(failure["kind"], "server");
    EXPECT_EQ(failure["detail"],
              "the request went out whole and no usable answer came: a web page or other text (HTTP 503)");
    ASSERT_EQ(stand_in.model().diagnostics().size(), 1u);
    // The report for the team says what the page held as far as it may: its length only.
    EXPECT_EQ(value_of(stand_in.model().diagnostics()[0])["error"]["message"],
              "unexpected server response (HTTP 503): not a Zorvan API response: (" + std::to_string(page.size()) +
                  " bytes, not shown: the answer may hold a token)");
    for (const std::string& where : {reply.json, stand_in.model().diagnostics()[0], log()})
        EXPECT_EQ(where.find("tok-leaked"), std::string::npos) << where;
}

// A session answer whose claim link is longer than any real one is malformed: the send fails
// with a clear error and nothing of it is stored. Before, it was recorded, the history grew
// past what its reader takes and read as empty, and the next send set every record aside.
TEST_F(Submit, AClaimLinkLongerThanAnyRealOneFailsTheSendAndKeepsTheHistory) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(call("submit").ok);
    stand_in.model().pad_next_claim_url(5'000'000);
    const Reply refused = call("submit");
    ASSERT_FALSE(refused.ok) << refused.json.substr(0, 300);
    const nlohmann::json failure = value_of(refused.json);
    EXPECT_EQ(failure["kind"], "badAnswer");  // the connection worked: the server answered wrongly
    ASSERT_TRUE(failure["report"].is_string());
    EXPECT_EQ(value_of(stand_in.model().diagnostics().back())["stage"], "connect");
    EXPECT_EQ(failure["detail"].get<std::string>().rfind(
                  "the request went out whole and no usable answer came: the server's answer (HTTP 201) does not "
                  "read: invalid length 5000000 for `claimUrl`, expected a string of at most 2048 bytes at line 1 "
                  "column ",
                  0),
              0u)
        << failure["detail"];
    ASSERT_EQ(history().size(), 3u);

    ASSERT_TRUE(call("submit").ok);
    const auto sessions = stand_in.model().sessions();
    std::vector<std::string> listed;
    for (const Entry& e : history()) listed.push_back(e.session_id);
    EXPECT_EQ(listed, (std::vector<std::string>{sessions[4].id, sessions[2].id, sessions[1].id, sessions[0].id}));
    EXPECT_LT(std::filesystem::file_size(history_file()), 10'000u);
    for (const auto& e : std::filesystem::directory_iterator(history_file().parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".invalid"), std::string::npos) << e.path();
}

// A gateway that answers 502 or 504 after the server took the upload: the server is asked, says
// it holds the report, and the send ends as sent (grade unknown) under the one session.
TEST_F(Submit, AGatewayThatLostTheUploadsAnswerEndsAsASentReport) {
    for (const int status : {502, 504}) {
        SCOPED_TRACE(status);
        stand_in.model().take_next_scan_upload_answering(html_answer(status, "<h1>gateway</h1>"));
        const std::size_t sessions_before = stand_in.model().sessions().size();
        const Reply reply = call("submit");
        ASSERT_TRUE(reply.ok) << reply.json;
        const auto sessions = stand_in.model().sessions();
        ASSERT_EQ(sessions.size(), sessions_before + 1);
        const StandInSession& s = sessions.back();
        const nlohmann::json answer = value_of(reply.json);
        EXPECT_EQ(answer["unconfirmed"], false);
        EXPECT_EQ(answer["sessionId"], s.id);
        EXPECT_EQ(answer["claimCode"], s.claim_code);
        EXPECT_TRUE(answer["gradeLetter"].is_null());
        EXPECT_TRUE(answer["gradeScore"].is_null());
        const auto entries = history();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].session_id, s.id);
        EXPECT_EQ(entries[0].claim_code, s.claim_code);
        EXPECT_FALSE(entries[0].grade_letter);
        EXPECT_FALSE(entries[0].unconfirmed);
        ASSERT_TRUE(current_session());
        EXPECT_EQ(current_session()->created.session_id, s.id);
        EXPECT_TRUE(stand_in.model().diagnostics().empty());
    }
    // A confirmed record is written as it always was: no mark.
    std::ifstream in(history_file());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("unconfirmed"), std::string::npos);
}

// The server takes the whole upload and answers only after the request's limit. Not a failure to
// connect: the server still says "created", so the report is kept as not confirmed with its claim
// code, and no second session is made. Asked again once the server has it, the record is settled.
TEST_F(Submit, AnUploadAnsweredPastTheLimitIsKeptAsNotConfirmedUntilTheServerSaysItHasIt) {
    stand_in.model().hold_next_scan_upload(std::chrono::seconds(40));
    const Reply reply = call("submit");
    ASSERT_TRUE(reply.ok) << reply.json;
    ASSERT_EQ(stand_in.model().sessions().size(), 1u);
    const StandInSession s = stand_in.model().sessions()[0];
    const nlohmann::json answer = value_of(reply.json);
    EXPECT_EQ(answer["unconfirmed"], true);
    EXPECT_EQ(answer["sessionId"], s.id);
    EXPECT_EQ(answer["claimCode"], s.claim_code);
    EXPECT_EQ(answer["claimUrl"], stand_in.url() + "/claim/" + s.claim_code);
    EXPECT_TRUE(answer["historyError"].is_null());
    ASSERT_EQ(history().size(), 1u);
    EXPECT_TRUE(history()[0].unconfirmed);
    EXPECT_EQ(history()[0].claim_code, s.claim_code);
    EXPECT_FALSE(current_session());
    const auto lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("upload unanswered: network error", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "session status created");

    // The page lists it with its mark.
    const Reply listed = call("history_list");
    ASSERT_TRUE(listed.ok) << listed.json;
    EXPECT_EQ(value_of(listed.json)[0]["unconfirmed"], true);

    // Asked again while the server still has nothing: still not confirmed, nothing else changes.
    const Reply early = call("check_send", R"({"sessionId":")" + s.id + R"("})");
    ASSERT_TRUE(early.ok) << early.json;
    EXPECT_EQ(value_of(early.json)["unconfirmed"], true);
    EXPECT_TRUE(history()[0].unconfirmed);

    // Once the held upload is taken, the publication check settles the record...
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stand_in.model().sessions()[0].status == "created" && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(stand_in.model().sessions()[0].status, "created");
    ASSERT_TRUE(call("history_refresh").ok);
    EXPECT_FALSE(history()[0].unconfirmed);
    // ...and checking again answers it as sent and makes it the current session.
    const Reply settled = call("check_send", R"({"sessionId":")" + s.id + R"("})");
    ASSERT_TRUE(settled.ok) << settled.json;
    EXPECT_EQ(value_of(settled.json)["unconfirmed"], false);
    EXPECT_EQ(value_of(settled.json)["claimCode"], s.claim_code);
    ASSERT_TRUE(current_session());
    EXPECT_EQ(current_session()->created.session_id, s.id);
    EXPECT_EQ(stand_in.model().sessions().size(), 1u);

    // A session this run never sent is refused, not guessed.
    const Reply unknown = call("check_send", R"({"sessionId":"nope"})");
    EXPECT_FALSE(unknown.ok);
}

// The page's process ended during a send: the page loaded again asks what became of it. The
// outcome waits until a page says it showed it; a loss no page showed is told at the end.
TEST_F(Submit, ASendsOutcomeWaitsForAPageToShowIt) {
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(503, "maintenance", "down"));
    const Reply refused = call("submit");
    ASSERT_FALSE(refused.ok);
    const Reply asked = call("send_outcome", R"({"wait":true})");
    ASSERT_TRUE(asked.ok) << asked.json;
    const nlohmann::json outcome = value_of(asked.json);
    EXPECT_EQ(outcome["running"], false);
    EXPECT_EQ(outcome["outcome"]["ok"], false);
    EXPECT_EQ(outcome["outcome"]["answer"], value_of(refused.json));
    const auto losses = state->sends.losses_to_tell();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(losses[0].unshown);
    EXPECT_EQ(losses[0].kind, app::SendLoss::Kind::NotSent);

    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(call("send_outcome", R"({"wait":false})").json)["outcome"]["answer"], value_of(sent.json));
    ASSERT_TRUE(call("send_shown").ok);
    EXPECT_TRUE(value_of(call("send_outcome", R"({"wait":false})").json)["outcome"].is_null());
    EXPECT_TRUE(state->sends.losses_to_tell().empty());
    EXPECT_FALSE(call("send_outcome", R"({"wait":"yes"})").ok);
}

// Once the window is gone, a send refused after its session tells the program's end the claim
// code the session came with, though no report reached the server under it.
TEST_F(Submit, ASendRefusedWhileTheProgramEndsTellsTheEndTheSessionsClaimCode) {
    state->sends.begin_ending();
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(503, "maintenance", "down"));
    ASSERT_FALSE(call("submit").ok);
    const auto sessions = stand_in.model().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto losses = state->sends.losses_to_tell();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].kind, app::SendLoss::Kind::NotSent);
    ASSERT_TRUE(losses[0].claim);
    EXPECT_EQ(losses[0].claim->claim_code, sessions[0].claim_code);
    EXPECT_EQ(losses[0].claim->session_id, sessions[0].id);
    EXPECT_NE(app::send_loss_line(losses[0]).find("; the server had given it claim code " + sessions[0].claim_code),
              std::string::npos);
}

TEST_F(Submit, AHistoryThatCannotBeSavedIsOnlyLogged) {
    // A file where the data folder should be: nothing can be saved in it.
    std::filesystem::create_directories(history_file().parent_path().parent_path());
    std::ofstream(history_file().parent_path()) << "not a folder";
    const Reply reply = call("submit");
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto lines = log_lines();
    ASSERT_GE(lines.size(), 4u);
    // Named by the folder that could not be had, not by the system's words alone.
    EXPECT_EQ(lines[3], "history not saved: app.zorvan.desktop could not be opened: File exists (os error 17)");
    EXPECT_TRUE(*state->session.lock());
}

TEST_F(Submit, APoisonedSessionLockFailsAfterTheHistoryWasWritten) {
    try {
        auto guard = state->session.lock();
        throw std::runtime_error("a task failed here");
    } catch (const std::runtime_error&) {
    }
    const Reply reply = call("submit");
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, R"({"detail":"poisoned lock: another task failed inside","kind":"server","report":null})");
    EXPECT_EQ(history().size(), 1u);
    EXPECT_TRUE(stand_in.model().diagnostics().empty());
}

TEST(SubmitTexts, OptionalFormsOfTheGradeLine) {
    EXPECT_EQ(app::optional_letter_text(std::nullopt), "None");
    const std::pair<const char*, const char*> letters[] = {
        {"A+", "Some(\"A+\")"},
        {"a\"b\\c\nd\te\x01", "Some(\"a\\\"b\\\\c\\nd\\te\\u{1}\")"},
        // C1 controls (NEL among them) and the Unicode line separators are control characters too.
        {"B\u0085C\u009b", "Some(\"B\\u{85}C\\u{9b}\")"},
        {"x\u2028y\u2029", "Some(\"x\\u{2028}y\\u{2029}\")"},
        {"\u00e9\u2030", "Some(\"\u00e9\u2030\")"},
    };
    for (const auto& [letter, text] : letters) EXPECT_EQ(app::optional_letter_text(letter), text) << letter;
    const std::pair<double, const char*> scores[] = {
        {81, "Some(81.0)"},   {72.5, "Some(72.5)"},     {0, "Some(0.0)"},         {1e16, "Some(1e16)"},
        {1e-5, "Some(1e-5)"}, {1.5e20, "Some(1.5e20)"}, {0.0001, "Some(0.0001)"}, {-3, "Some(-3.0)"},
    };
    for (const auto& [score, text] : scores) EXPECT_EQ(app::optional_score_text(score), text) << score;
    EXPECT_EQ(app::optional_score_text(std::nullopt), "None");
}

}  // namespace
}  // namespace zorvan::testing
