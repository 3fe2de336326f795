// Whether sent reports were published: the poll of the current session and the refresh of the
// history, through the commands as the page calls them, against the stand-in server.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/history/history_store.hpp"
#include "app/publication/publication_steps.hpp"
#include "support/dropping_listener.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using api::ApiError;
using api::SessionState;
using app::Entry;
using app::PublicationState;

TEST(PollReduction, FourWordsFromEveryOutcome) {
    const api::Certificate cert{"ZV-1", "https://c/1"};
    using Outcome = base::Result<api::SessionStatus, ApiError>;
    struct Case {
        Outcome outcome;
        app::PollResult expected;
    };
    const app::PollResult waiting{PublicationState::Waiting, {}, {}};
    const app::PollResult unknown{PublicationState::Unknown, {}, {}};
    const Case cases[] = {
        {api::SessionStatus{SessionState::Published, "e", cert}, {PublicationState::Published, "https://c/1", "ZV-1"}},
        {api::SessionStatus{SessionState::Expired, "e", cert}, {PublicationState::Published, "https://c/1", "ZV-1"}},
        {api::SessionStatus{SessionState::Expired, "e", std::nullopt}, {PublicationState::Expired, {}, {}}},
        {api::SessionStatus{SessionState::Published, "e", std::nullopt}, waiting},
        {api::SessionStatus{SessionState::Uploaded, "e", std::nullopt}, waiting},
        {api::SessionStatus{SessionState::Created, "e", std::nullopt}, waiting},
        {base::make_err(ApiError{ApiError::Network{"refused"}}), waiting},
        {base::make_err(api::unexpected_answer(404, "<html>", api::ApiError::Unexpected::Came::Page)), waiting},
        {base::make_err(api::unexpected_answer(499, "<html>", api::ApiError::Unexpected::Came::Page)), waiting},
        {base::make_err(api::encode_failure("x")), waiting},
        {base::make_err(api::unexpected_answer(500, "<html>", api::ApiError::Unexpected::Came::Page)), unknown},
        {base::make_err(api::unexpected_answer(502, "<html>", api::ApiError::Unexpected::Came::Page)), unknown},
        {base::make_err(ApiError{ApiError::Api{"unauthorized", "no", std::nullopt, 401}}), unknown},
        {base::make_err(ApiError{ApiError::Api{"expired", "gone", std::nullopt, 410}}), unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(app::reduce_poll(c.outcome), c.expected);
}

class Publication : public UploadFixture {
protected:
    std::vector<Entry> history() { return app::load_history(history_file(), fake.clock); }

    std::string file_text() {
        std::ifstream in(history_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Submits once and gives the stand-in's session.
    StandInSession submitted() {
        const Reply reply = call("submit");
        EXPECT_TRUE(reply.ok) << reply.json;
        return stand_in.model().sessions().back();
    }

    // A history record of a session at the given server.
    static Entry record(std::string id, std::string server) {
        Entry e;
        e.session_id = std::move(id);
        e.server = std::move(server);
        e.upload_token = "t-" + e.session_id;
        e.sent_at = 1;
        e.claim_code = "CODE";
        e.claim_url = "https://claim";
        e.claim_expires_at = "2099-01-01T00:00:00Z";
        return e;
    }

    void write_history(const std::vector<Entry>& entries) {
        ASSERT_TRUE(app::save_history(history_file(), entries, {}).ok());
    }
};

TEST_F(Publication, PollAsksUntilPublishedAndTheRecordGetsTheCertificate) {
    EXPECT_EQ(call("poll_status").json, "\"nothing uploaded\"");
    EXPECT_FALSE(call("poll_status").ok);

    StandInSettings settings = stand_in.model().settings();
    settings.publish_after_reads = 3;
    stand_in.model().set_settings(std::move(settings));
    const StandInSession s = submitted();
    const std::string waiting = R"({"state":"waiting","certificateUrl":null,"publicId":null})";
    std::vector<std::string> answers;
    for (int i = 0; i < 5 && (answers.empty() || answers.back() == waiting); ++i) {
        const Reply reply = call("poll_status");
        ASSERT_TRUE(reply.ok) << reply.json;
        answers.push_back(reply.json);
    }
    const std::string url = stand_in.url() + "/c/ZV-" + s.id;
    EXPECT_EQ(answers, (std::vector<std::string>{
                           waiting, waiting,
                           R"({"state":"published","certificateUrl":")" + url + R"(","publicId":")" + s.id + "\"}"}));
    const auto records = history();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].certificate_url, url);
    EXPECT_EQ(records[0].public_id, s.id);
    EXPECT_FALSE(records[0].expired);

    // Each status request went to the session with its token; the poll writes no log line.
    const auto requests = stand_in.requests();
    EXPECT_EQ(requests.back().target, "/api/v1/sessions/" + s.id);
    EXPECT_EQ(requests.back().header("authorization"), "Bearer " + s.token);
    EXPECT_EQ(log_lines().size(), 3u);  // the submit's own lines
}

TEST_F(Publication, PollOfAnExpiredSessionMarksTheRecordAndFailuresTouchNothing) {
    const StandInSession s = submitted();
    ASSERT_TRUE(stand_in.model().set_session_status(s.id, "expired"));
    EXPECT_EQ(call("poll_status").json, R"({"state":"expired","certificateUrl":null,"publicId":null})");
    EXPECT_TRUE(history().at(0).expired);

    // Failed queries neither read nor write the history: a file that is not a history stays.
    std::filesystem::remove(history_file());
    { std::ofstream(history_file()) << "not json"; }
    stand_in.model().fail_next("GET", "/api/v1/sessions/", html_answer(502, "<html>bad gateway</html>"));
    EXPECT_EQ(call("poll_status").json, R"({"state":"unknown","certificateUrl":null,"publicId":null})");
    stand_in.model().fail_next("GET", "/api/v1/sessions/", html_answer(404, "<html>portal</html>"));
    EXPECT_EQ(call("poll_status").json, R"({"state":"waiting","certificateUrl":null,"publicId":null})");
    stand_in.model().fail_next("GET", "/api/v1/sessions/", error_envelope(410, "expired", "gone"));
    EXPECT_EQ(call("poll_status").json, R"({"state":"unknown","certificateUrl":null,"publicId":null})");
    EXPECT_EQ(file_text(), "not json");

    // With the record gone a publication is still answered, and no history is made up.
    std::filesystem::remove(history_file());
    ASSERT_TRUE(stand_in.model().set_session_status(s.id, "published"));
    EXPECT_NE(call("poll_status").json.find("\"state\":\"published\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(history_file()));
}

TEST_F(Publication, RefreshAsksOnlyPendingRecordsAndAnswersTheWholeHistory) {
    const StandInSession s = submitted();
    ASSERT_TRUE(stand_in.model().set_session_status(s.id, "published"));
    std::vector<Entry> entries = history();
    Entry published = record("old-published", stand_in.url());
    published.certificate_url = "https://c/old";
    published.public_id = "ZV-old";
    Entry expired = record("old-expired", stand_in.url());
    expired.expired = true;
    entries.push_back(published);
    entries.push_back(expired);
    write_history(entries);
    const std::size_t before = stand_in.requests().size();

    const Reply reply = call("history_refresh");
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto requests = stand_in.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().target, "/api/v1/sessions/" + s.id);
    const auto answer = value_of(reply.json);
    EXPECT_EQ(answer["asked"], 1);
    EXPECT_EQ(answer["unanswered"], 0);
    const auto& items = answer["list"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["certificateUrl"], stand_in.url() + "/c/ZV-" + s.id);
    EXPECT_EQ(items[1]["certificateUrl"], "https://c/old");
    EXPECT_EQ(items[2]["expired"], true);
    EXPECT_FALSE(items[0].contains("uploadToken"));
    EXPECT_EQ(history().at(0).public_id, s.id);
    EXPECT_EQ(value_of(call("history_list").json), items);
}

TEST_F(Publication, RefreshWithOneReachableAndTwoUnreachableRecordsOfOneServer) {
    DroppingListener unreachable;
    const StandInSession s = submitted();
    ASSERT_TRUE(stand_in.model().set_session_status(s.id, "published"));
    std::vector<Entry> entries = {record("gone-1", unreachable.url())};
    const std::vector<Entry> sent = history();
    entries.insert(entries.end(), sent.begin(), sent.end());
    entries.push_back(record("gone-2", unreachable.url()));
    write_history(entries);

    const Reply reply = call("history_refresh");
    ASSERT_TRUE(reply.ok) << reply.json;
    // The server that gave no answer was tried once; its second record waits for the next
    // refresh, as a failed one does.
    EXPECT_EQ(unreachable.connections(), 1u);
    // Both records of the server that gave no answer are said as unanswered, the one not asked
    // in this run too: the list is not up to date for them.
    const auto answer = value_of(reply.json);
    EXPECT_EQ(answer["asked"], 3);
    EXPECT_EQ(answer["unanswered"], 2);
    const auto& items = answer["list"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["sessionId"], "gone-1");
    EXPECT_TRUE(items[0]["certificateUrl"].is_null());
    EXPECT_EQ(items[1]["certificateUrl"], stand_in.url() + "/c/ZV-" + s.id);
    EXPECT_EQ(items[2]["sessionId"], "gone-2");
    EXPECT_TRUE(items[2]["certificateUrl"].is_null());
    EXPECT_FALSE(items[2]["expired"].get<bool>());
}

// An answer that is not the status (a gateway's page, the API's refusal) leaves the record as it
// was, and the refresh says the question went unanswered: the list is not brought up to date.
TEST_F(Publication, RefreshCountsEveryQuestionWithoutAUsableAnswer) {
    const std::pair<const char*, ScriptedAnswer> answers[] = {
        {"a gateway's page", html_answer(502, "<html>bad gateway</html>")},
        {"the API's refusal", error_envelope(404, "not_found", "no such session")},
        {"the status", json_answer(200, R"({"status":"uploaded","claimExpiresAt":"e","certificate":null})")},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        ReferenceServer server;
        server.answer_always(answer);
        write_history({record("a", server.url())});
        const Reply reply = call("history_refresh");
        ASSERT_TRUE(reply.ok) << reply.json;
        const auto said = value_of(reply.json);
        EXPECT_EQ(said["asked"], 1);
        EXPECT_EQ(said["unanswered"], std::string(name) == "the status" ? 0 : 1);
        ASSERT_EQ(said["list"].size(), 1u);
        EXPECT_TRUE(said["list"][0]["certificateUrl"].is_null());
    }
}

TEST_F(Publication, RefreshOfTwoRecordsWithOneIdAsksBothAndUpdatesTheFirst) {
    ReferenceServer server;
    server.answer_always(json_answer(200, R"({"status":"expired","claimExpiresAt":"e","certificate":null})"));
    write_history({record("twin", server.url()), record("twin", server.url())});
    const Reply reply = call("history_refresh");
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(server.requests().size(), 2u);
    const auto records = history();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].expired);
    EXPECT_FALSE(records[1].expired);
}

TEST_F(Publication, ARecordRemovedWhileTheRefreshWaitsIsNotWrittenBack) {
    ReferenceServer server;
    const std::filesystem::path file = history_file();
    server.answer_with([file](const RecordedRequest&) -> std::optional<ScriptedAnswer> {
        // The user removes "a" while its query is out.
        std::vector<Entry> left = {record("b", "http://elsewhere.invalid")};
        left[0].certificate_url = "https://c/b";
        EXPECT_TRUE(app::save_history(file, left, {}).ok());
        return json_answer(200, R"({"status":"published","claimExpiresAt":"e","certificate":["ZV-a","https://c/a"]})");
    });
    write_history({record("a", server.url())});
    const Reply reply = call("history_refresh");
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto items = value_of(reply.json)["list"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["sessionId"], "b");
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(Publication, PollsWaitingOnASilentServerLeaveAScanItsUsualTime) {
    submitted();
    // More polls than the runtime has task workers, sent just before a scan; the time the scan
    // takes to answer, with the polls still running or waiting.
    const std::size_t pending = std::max<std::size_t>(20, 2 * std::thread::hardware_concurrency());
    std::vector<ReplyRecorder> polls;
    const auto scan_behind_polls = [&] {
        polls = std::vector<ReplyRecorder>(pending);
        app::CallHandler handler = [this](app::Call& c) { return dispatcher.invoke_handler(c); };
        for (auto& rec : polls)
            app::deliver_call(handler, app::Call{"poll_status", call_arguments("{}"), 0, rec.responder()});
        const auto start = std::chrono::steady_clock::now();
        const Reply reply = call("scan");
        EXPECT_TRUE(reply.ok) << reply.json;
        return std::chrono::steady_clock::now() - start;
    };
    const auto all_polls_answered = [&] {
        for (auto& rec : polls) EXPECT_EQ(rec.wait_for(1).size(), 1u);
    };

    // The usual time, while the server answers: the quickest of a few rounds.
    auto usual = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        usual = std::min(usual, scan_behind_polls());
        all_polls_answered();
    }

    // The server goes silent: each request waits until the test lets it through.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    const std::string base = stand_in.url();
    stand_in.server().answer_with([&, base](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
        return stand_in.model().answer(request, base);
    });
    const auto silent = scan_behind_polls();
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    all_polls_answered();

    using ms = std::chrono::duration<double, std::milli>;
    std::printf("scan behind %zu polls: %.1f ms with the server answering, %.1f ms with it silent\n", pending,
                ms(usual).count(), ms(silent).count());
    // A scan stuck behind the polls waits for the server: here for the test to let the requests
    // through, which it does only once the scan has answered, so until the client gives up after
    // 30 s. A scan that waits for nothing answers well before 10 s, however busy the machine.
    EXPECT_LT(silent, std::chrono::seconds(10));
}

}  // namespace
}  // namespace zorvan::testing
