// An upload the server read whole whose answer could not be used: the program keeps the record
// first, asks the server whether it holds the report, and never makes a second report of one
// click. The real upload step against the stand-in server over HTTP.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/history/history_store.hpp"
#include "app/upload/upload_step.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace unanswered_upload {

using app::Entry;

class UnansweredUpload : public UploadFixture {
protected:
    std::vector<Entry> history() { return app::load_history(history_file(), fake.clock); }
    std::size_t scan_uploads() const {
        std::size_t n = 0;
        for (const auto& r : stand_in.requests()) n += r.method == "PUT" && r.target.ends_with("/scan");
        return n;
    }
    std::shared_ptr<const api::UploadSession> current_session() { return *state->session.lock(); }
    // A folder where the history's lock file should be: no record can be kept.
    void make_history_unsavable() {
        const std::filesystem::path lock = history_file().string() + ".lock";
        std::filesystem::create_directories(history_file().parent_path());
        std::filesystem::remove(lock);
        std::filesystem::create_directory(lock);
    }
    // The next upload is not taken: its connection is dropped after the body was read, and the
    // server's status goes on saying "created".
    void drop_next_upload_untaken() { stand_in.model().fail_next("PUT", "/api/v1/sessions/", dropped_connection()); }
    std::string check(const std::string& id) {
        const Reply r = call("check_send", R"({"sessionId":")" + id + R"("})");
        EXPECT_TRUE(r.ok) << r.json;
        return r.json;
    }
};

// Every way the answer to a taken upload can be lost or garbled: asked, the server says it holds
// the report, and the send ends as sent with its grade not known here, under one upload.
TEST_F(UnansweredUpload, EveryUnusableAnswerToAKeptUploadEndsAsOneSentReportWhoseGradeIsUnknown) {
    const struct {
        const char* what;
        ScriptedAnswer answer;
    } cases[] = {
        {"connection dropped without an answer", dropped_connection()},
        {"200 with an HTML page", html_answer(200, "<html><body>Welcome</body></html>")},
        {"200 whose JSON is not UTF-8", json_answer(200, "{\"claimExpiresAt\":\"\xff\"}")},
        {"200 with fields of the wrong kind", json_answer(200, R"({"grade":"oops","claimExpiresAt":5})")},
        {"500 with an HTML page", html_answer(500, "<h1>Internal error</h1>")},
        {"500 with the server's error body", error_envelope(500, "internal", "boom")},
        {"502 from a gateway", html_answer(502, "<h1>Bad gateway</h1>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in.model().take_next_scan_upload_answering(c.answer);
        const std::size_t uploads_before = scan_uploads();
        const Reply reply = call("submit");
        ASSERT_TRUE(reply.ok) << reply.json;
        EXPECT_EQ(scan_uploads(), uploads_before + 1);
        const StandInSession s = stand_in.model().sessions().back();
        const nlohmann::json answer = value_of(reply.json);
        EXPECT_EQ(answer["unconfirmed"], false);
        EXPECT_EQ(answer["gradeUnknown"], true);
        EXPECT_TRUE(answer["gradeLetter"].is_null());
        EXPECT_EQ(answer["claimCode"], s.claim_code);
        EXPECT_TRUE(answer["historyError"].is_null());
        EXPECT_TRUE(answer["recordNotSettled"].is_null());
        const auto entries = history();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].session_id, s.id);
        EXPECT_EQ(entries[0].claim_code, s.claim_code);
        EXPECT_FALSE(entries[0].unconfirmed);
        ASSERT_TRUE(current_session());
        EXPECT_EQ(current_session()->created.session_id, s.id);
    }
    EXPECT_TRUE(stand_in.model().diagnostics().empty());

    // An answer of success that does not read, to an upload the server did not keep: not
    // confirmed, the claim code in the answer and the list.
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", json_answer(200, R"({"grade":"oops","claimExpiresAt":5})"));
    const Reply garbled = call("submit");
    ASSERT_TRUE(garbled.ok) << garbled.json;
    EXPECT_EQ(value_of(garbled.json)["unconfirmed"], true);
    EXPECT_EQ(value_of(garbled.json)["claimCode"], stand_in.model().sessions().back().claim_code);
    EXPECT_TRUE(history().at(0).unconfirmed);

    // The server's own error to an upload it did not keep: asked, it still has the session as
    // "created", so the failure stands and nothing is recorded.
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", html_answer(500, "<h1>Internal error</h1>"));
    const std::size_t listed = history().size();
    const Reply failed = call("submit");
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(value_of(failed.json)["kind"], "server");
    EXPECT_EQ(history().size(), listed);

    // The server's readable refusal is a refusal: no record, a failure to show.
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(422, "invalid", "bad report"));
    const std::size_t kept = history().size();
    const Reply refused = call("submit");
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(history().size(), kept);
}

// A session already published when its upload's answer is lost: the record carries the
// certificate the status names.
TEST_F(UnansweredUpload, ARecordSettledByTheStatusTakesItsCertificate) {
    StandInSettings settings;
    settings.status_after_upload = "published";
    stand_in.model().set_settings(settings);
    stand_in.model().take_next_scan_upload_answering(html_answer(502, "<h1>Bad gateway</h1>"));
    const Reply reply = call("submit");
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(value_of(reply.json)["unconfirmed"], false);
    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].unconfirmed);
    const std::string id = stand_in.model().sessions().at(0).id;
    ASSERT_TRUE(entries[0].public_id);
    EXPECT_NE(entries[0].public_id->find(id), std::string::npos) << *entries[0].public_id;
    ASSERT_TRUE(entries[0].certificate_url);
    EXPECT_NE(entries[0].certificate_url->find(id), std::string::npos) << *entries[0].certificate_url;
}

// The claim code is written before the server is asked: the question may take the request's
// whole limit, and the program may be killed meanwhile.
TEST_F(UnansweredUpload, TheRecordIsKeptBeforeTheServerIsAsked) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, answer = false;
    const std::string base = stand_in.url();
    stand_in.server().answer_with([&, base](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
        if (request.method == "GET" && request.target.starts_with("/api/v1/sessions/")) {
            std::unique_lock lock(mutex);
            asked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return answer; });
        }
        return stand_in.model().answer(request, base);
    });
    stand_in.model().take_next_scan_upload_answering(dropped_connection());
    Reply reply;
    std::thread send([&] { reply = call("submit"); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return asked; }));
    }
    const auto while_asking = history();
    {
        std::lock_guard lock(mutex);
        answer = true;
        changed.notify_all();
    }
    send.join();
    const StandInSession s = stand_in.model().sessions().at(0);
    ASSERT_EQ(while_asking.size(), 1u);
    EXPECT_TRUE(while_asking[0].unconfirmed);
    EXPECT_EQ(while_asking[0].claim_code, s.claim_code);
    // The answer settles it.
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(value_of(reply.json)["unconfirmed"], false);
    EXPECT_FALSE(history().at(0).unconfirmed);
}

// Asking again settles only that send's record, answers the settled outcome to every later
// question (one after another, or several at once), and a page loaded again gets it too.
TEST_F(UnansweredUpload, CheckingAgainSettlesThatSendAloneAndKeepsAnsweringItsOutcome) {
    drop_next_upload_untaken();
    ASSERT_TRUE(call("submit").ok);
    drop_next_upload_untaken();
    const Reply second = call("submit");
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_EQ(value_of(second.json)["unconfirmed"], true);
    const auto sessions = stand_in.model().sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const std::string first_id = sessions[0].id, second_id = sessions[1].id;
    EXPECT_EQ(scan_uploads(), 2u);

    ASSERT_TRUE(stand_in.model().set_session_status(first_id, "uploaded"));
    const nlohmann::json settled = value_of(check(first_id));
    EXPECT_EQ(settled["unconfirmed"], false);
    EXPECT_EQ(settled["gradeUnknown"], true);
    EXPECT_EQ(settled["sessionId"], first_id);
    // No refresh between: the check itself settled the first record, and only it.
    for (const Entry& e : history()) EXPECT_EQ(e.unconfirmed, e.session_id == second_id) << e.session_id;
    EXPECT_EQ(value_of(check(first_id)), settled);

    ASSERT_TRUE(stand_in.model().set_session_status(second_id, "uploaded"));
    std::vector<std::string> answers(6);
    std::vector<std::thread> askers;
    for (auto& a : answers) askers.emplace_back([&a, &second_id, this] { a = check(second_id); });
    for (auto& t : askers) t.join();
    for (const auto& a : answers) EXPECT_EQ(value_of(a)["unconfirmed"], false) << a;
    EXPECT_FALSE(history().at(0).unconfirmed);

    // The second send's outcome, not shown by any page yet: given as settled.
    const nlohmann::json outcome = value_of(call("send_outcome", R"({"wait":false})").json)["outcome"];
    EXPECT_EQ(outcome["ok"], true);
    EXPECT_EQ(outcome["answer"]["unconfirmed"], false);
    EXPECT_EQ(outcome["answer"]["sessionId"], second_id);
    EXPECT_EQ(scan_uploads(), 2u);
}

// What became of the record is said as it is: kept nowhere (the settled answer keeps saying so),
// or in the list but not yet settled because the history was busy.
TEST_F(UnansweredUpload, ASettledAnswerSaysWhatBecameOfItsRecord) {
    drop_next_upload_untaken();
    const Reply kept = call("submit");
    ASSERT_TRUE(kept.ok) << kept.json;
    const std::string kept_id = stand_in.model().sessions().back().id;
    ASSERT_TRUE(stand_in.model().set_session_status(kept_id, "uploaded"));
    // Another program holds the history's lock while the check settles the record.
    const int holder = ::open((history_file().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const nlohmann::json busy = value_of(check(kept_id));
    ::close(holder);
    EXPECT_EQ(busy["unconfirmed"], false);
    EXPECT_TRUE(busy["historyError"].is_null());
    ASSERT_TRUE(busy["recordNotSettled"].is_string());
    EXPECT_NE(busy["recordNotSettled"].get<std::string>().find("lock"), std::string::npos) << busy;
    EXPECT_TRUE(history().at(0).unconfirmed);

    make_history_unsavable();
    drop_next_upload_untaken();
    const Reply lost = call("submit");
    ASSERT_TRUE(lost.ok) << lost.json;
    ASSERT_TRUE(value_of(lost.json)["historyError"].is_string());
    const std::string lost_id = stand_in.model().sessions().back().id;
    ASSERT_TRUE(stand_in.model().set_session_status(lost_id, "uploaded"));
    const nlohmann::json settled = value_of(check(lost_id));
    EXPECT_EQ(settled["unconfirmed"], false);
    EXPECT_EQ(settled["historyError"], value_of(lost.json)["historyError"]);
    EXPECT_TRUE(settled["recordNotSettled"].is_null());
}

// Once the window is gone, a report the server holds whose record could not be kept is told as
// sent and not recorded, never as one that may have reached the server.
TEST_F(UnansweredUpload, AHeldReportWhoseRecordWasLostIsToldAsSent) {
    state->sends.begin_ending();
    make_history_unsavable();
    stand_in.model().take_next_scan_upload_answering(html_answer(502, "<h1>Bad gateway</h1>"));
    ASSERT_TRUE(call("submit").ok);
    const auto losses = state->sends.losses_to_tell();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].kind, app::SendLoss::Kind::NotRecorded);
    ASSERT_TRUE(losses[0].claim);
    EXPECT_EQ(losses[0].claim->claim_code, stand_in.model().sessions().at(0).claim_code);
    EXPECT_EQ(app::send_loss_line(losses[0]).find("may have reached"), std::string::npos)
        << app::send_loss_line(losses[0]);
}

}  // namespace unanswered_upload
}  // namespace zorvan::testing
