// An upload the server read whole whose answer could not be used: the program keeps the record
// first, asks the server whether it holds the report, and never makes a second report of one
// click. The real upload step against the stand-in server over HTTP.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/history/history_file.hpp"
#include "app/history/history_store.hpp"
#include "app/publication/publication_steps.hpp"
#include "app/upload/upload_answer.hpp"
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
    // The session status questions the server got: a GET of a session itself.
    std::size_t status_questions() const {
        std::size_t n = 0;
        const std::string prefix = "/api/v1/sessions/";
        for (const auto& r : stand_in.requests()) {
            n += r.method == "GET" && r.target.starts_with(prefix) &&
                 r.target.find('/', prefix.size()) == std::string::npos;
        }
        return n;
    }
    std::shared_ptr<const api::UploadSession> current_session() { return *state->session.lock(); }
    // Holds every session status question until let_go() (the server's answer then follows), and
    // says when one has come.
    void hold_status_questions() {
        {
            std::lock_guard lock(hold_mutex_);
            asked_ = let_go_ = false;
        }
        const std::string base = stand_in.url();
        stand_in.server().answer_with([this, base](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
            if (request.method == "GET" && request.target.starts_with("/api/v1/sessions/")) {
                std::unique_lock lock(hold_mutex_);
                asked_ = true;
                hold_changed_.notify_all();
                hold_changed_.wait(lock, [&] { return let_go_; });
            }
            return stand_in.model().answer(request, base);
        });
    }
    bool wait_until_asked() {
        std::unique_lock lock(hold_mutex_);
        return hold_changed_.wait_for(lock, std::chrono::seconds(60), [&] { return asked_; });
    }
    void let_go() {
        std::lock_guard lock(hold_mutex_);
        let_go_ = true;
        hold_changed_.notify_all();
    }
    // Takes the history's lock as another program does, until the returned descriptor is closed.
    int hold_history_lock() {
        std::filesystem::create_directories(history_file().parent_path());
        const int holder = ::open((history_file().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(holder, 0);
        EXPECT_EQ(::flock(holder, LOCK_EX), 0);
        return holder;
    }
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

private:
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool asked_ = false, let_go_ = false;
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
        const std::size_t questions_before = status_questions();
        const Reply reply = call("submit");
        ASSERT_TRUE(reply.ok) << reply.json;
        EXPECT_EQ(scan_uploads(), uploads_before + 1);
        // Asked once, and a send settled at once is answered as settled without asking again.
        EXPECT_EQ(status_questions(), questions_before + 1);
        EXPECT_EQ(value_of(check(value_of(reply.json)["sessionId"])), value_of(reply.json));
        EXPECT_EQ(status_questions(), questions_before + 1);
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

// The claim code is written before the server is asked, on every road: the question may take the
// request's whole limit, and the program may be killed meanwhile. After the server's own error a
// session still "created" then fails the send, and the record written goes again; after a 5xx
// page it stays, not confirmed.
TEST_F(UnansweredUpload, TheRecordIsOnDiskWhileTheServerIsAsked) {
    enum class End { Sent, Failed, NotConfirmed };
    const struct {
        const char* what;
        ScriptedAnswer answer;
        bool taken;  // the server keeps the report (else its session stays "created")
        End end;
    } cases[] = {
        {"connection dropped, report kept", dropped_connection(), true, End::Sent},
        {"the server's error body with 500, report kept", error_envelope(500, "internal", "boom"), true, End::Sent},
        {"the server's error body with 500, report not kept", error_envelope(500, "internal", "boom"), false,
         End::Failed},
        {"an HTML 500, report not kept", html_answer(500, "<h1>Internal error</h1>"), false, End::NotConfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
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
        if (c.taken) {
            stand_in.model().take_next_scan_upload_answering(c.answer);
        } else {
            stand_in.model().fail_next("PUT", "/api/v1/sessions/", c.answer);
        }
        const std::size_t questions_before = status_questions();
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
        const StandInSession s = stand_in.model().sessions().back();
        ASSERT_FALSE(while_asking.empty());
        EXPECT_EQ(while_asking[0].session_id, s.id);
        EXPECT_TRUE(while_asking[0].unconfirmed);
        EXPECT_EQ(while_asking[0].claim_code, s.claim_code);
        EXPECT_EQ(status_questions(), questions_before + 1);
        const auto after = history();
        if (c.end == End::Failed) {
            ASSERT_FALSE(reply.ok) << reply.json;
            EXPECT_EQ(value_of(reply.json)["kind"], "server");
            // The server's answer came: said as its error, not as an answer lost.
            EXPECT_EQ(value_of(reply.json)["reach"], "serverError");
            EXPECT_FALSE(value_of(reply.json).contains("answerLost"));
            EXPECT_EQ(after.size(), while_asking.size() - 1);
            for (const Entry& e : after) EXPECT_NE(e.session_id, s.id);
        } else {
            ASSERT_TRUE(reply.ok) << reply.json;
            EXPECT_EQ(value_of(reply.json)["unconfirmed"], c.end == End::NotConfirmed);
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after[0].session_id, s.id);
            EXPECT_EQ(after[0].claim_code, s.claim_code);
            EXPECT_EQ(after[0].unconfirmed, c.end == End::NotConfirmed);
        }
    }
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
    // Another program holds the history's lock while the check settles the record. Each later
    // check tries the save again, without asking the server again, and says how it went.
    const int holder = hold_history_lock();
    const nlohmann::json busy = value_of(check(kept_id));
    const std::size_t questions = status_questions();
    const nlohmann::json still_busy = value_of(check(kept_id));
    ::close(holder);
    EXPECT_EQ(busy["unconfirmed"], false);
    EXPECT_TRUE(busy["historyError"].is_null());
    ASSERT_TRUE(busy["recordNotSettled"].is_string());
    EXPECT_NE(busy["recordNotSettled"].get<std::string>().find("lock"), std::string::npos) << busy;
    EXPECT_EQ(still_busy, busy);
    EXPECT_TRUE(history().at(0).unconfirmed);
    const nlohmann::json saved = value_of(check(kept_id));
    EXPECT_EQ(saved["unconfirmed"], false);
    EXPECT_TRUE(saved["recordNotSettled"].is_null()) << saved;
    EXPECT_FALSE(history().at(0).unconfirmed);
    EXPECT_EQ(value_of(check(kept_id)), saved);
    EXPECT_EQ(status_questions(), questions);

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

// An upload the server did not keep (its session still "created" when asked): a gateway's 502
// or 504, a 5xx page (a gateway's in front of a server that may still take the report) and every
// other unusable answer leave the send not confirmed with its record; only the server's own error
// body fails it (its record taken out again), and a refusal fails it without a record or a
// question.
TEST_F(UnansweredUpload, WithTheSessionStillCreatedOnlyAServerErrorFailsTheSend) {
    enum class End { KeptUnconfirmed, FailedAfterAsking, Refused };
    const struct {
        const char* what;
        ScriptedAnswer answer;
        End end;
    } cases[] = {
        {"a gateway's 502", html_answer(502, "<h1>Bad gateway</h1>"), End::KeptUnconfirmed},
        {"a gateway's 504", html_answer(504, "<h1>Gateway timeout</h1>"), End::KeptUnconfirmed},
        {"connection dropped", dropped_connection(), End::KeptUnconfirmed},
        {"200 with an HTML page", html_answer(200, "<html>portal</html>"), End::KeptUnconfirmed},
        {"the server's error body with 503", error_envelope(503, "maintenance", "down"), End::FailedAfterAsking},
        {"an HTML 500", html_answer(500, "<h1>Internal error</h1>"), End::KeptUnconfirmed},
        {"an HTML 503 of a content network", html_answer(503, "<h1>Service unavailable</h1>"), End::KeptUnconfirmed},
        {"the server's refusal", error_envelope(422, "invalid_payload", "bad"), End::Refused},
        {"a proxy's 407", html_answer(407, "proxy login"), End::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in.model().fail_next("PUT", "/api/v1/sessions/", c.answer);
        const std::size_t questions_before = status_questions();
        const std::size_t listed = history().size();
        const Reply reply = call("submit");
        const StandInSession s = stand_in.model().sessions().back();
        EXPECT_EQ(s.status, "created");
        EXPECT_EQ(status_questions(), questions_before + (c.end == End::Refused ? 0 : 1));
        if (c.end == End::KeptUnconfirmed) {
            ASSERT_TRUE(reply.ok) << reply.json;
            EXPECT_EQ(value_of(reply.json)["unconfirmed"], true);
            EXPECT_EQ(value_of(reply.json)["claimCode"], s.claim_code);
            ASSERT_EQ(history().size(), listed + 1);
            EXPECT_EQ(history()[0].session_id, s.id);
            EXPECT_TRUE(history()[0].unconfirmed);
        } else {
            ASSERT_FALSE(reply.ok) << reply.json;
            EXPECT_EQ(history().size(), listed);
        }
    }
}

// After a server error whose session is still "created", the record written is taken out only
// while it is still that very record; a removal that cannot be done is said, and the record
// stays whole.
TEST_F(UnansweredUpload, ARecordIsTakenOutOnlyAsItWasWrittenAndAFailedRemovalIsSaid) {
    // Another program changes the record (here its claim code) while the server is asked.
    hold_status_questions();
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(500, "internal", "boom"));
    Reply changed;
    std::thread first([&] { changed = call("submit"); });
    ASSERT_TRUE(wait_until_asked());
    {
        std::ifstream in(history_file());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string code = stand_in.model().sessions().back().claim_code;
        for (auto at = text.find(code); at != std::string::npos; at = text.find(code, at))
            text.replace(at, code.size(), "ZZ9PLZ");
        std::ofstream(history_file(), std::ios::trunc) << text;
    }
    let_go();
    first.join();
    ASSERT_FALSE(changed.ok) << changed.json;
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].claim_code, "ZZ9PLZ");

    // Another program holds the history's lock past the removal's wait.
    hold_status_questions();
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(500, "internal", "boom"));
    Reply locked;
    std::thread second([&] { locked = call("submit"); });
    ASSERT_TRUE(wait_until_asked());
    const int holder = hold_history_lock();
    let_go();
    second.join();
    ::close(holder);
    ASSERT_FALSE(locked.ok) << locked.json;
    const std::string detail = value_of(locked.json)["detail"];
    EXPECT_NE(detail.find("could not be taken out of the list of sent reports"), std::string::npos) << detail;
    const StandInSession s = stand_in.model().sessions().back();
    ASSERT_EQ(history().size(), 2u);
    EXPECT_EQ(history()[0].session_id, s.id);
    EXPECT_EQ(history()[0].claim_code, s.claim_code);
    EXPECT_TRUE(history()[0].unconfirmed);
}

// A record taken out again leaves the list as it would be had it never been written: it took
// no place while the server was asked, so neither its own writing nor a report another copy of
// the program recorded meanwhile pushed an older record out on its account. A list longer than
// the limit (an older build's, or one written by hand) is cut to its 50 newest.
TEST_F(UnansweredUpload, ARecordTakenOutAgainLeavesTheListAsIfItHadNeverBeenWritten) {
    const auto records = [&](std::size_t n) {
        std::vector<Entry> list;
        for (std::size_t i = 0; i < n; ++i) {
            Entry e;
            e.session_id = "earlier-" + std::to_string(i);
            e.server = stand_in.url();
            e.upload_token = "tok";
            e.sent_at = 1714550000000 - i;
            e.claim_code = "CODE" + std::to_string(i);
            e.claim_url = "https://z.test/c/CODE" + std::to_string(i);
            e.claim_expires_at = "2030-01-01T00:00:00Z";
            list.push_back(e);
        }
        return list;
    };
    const auto ids = [](const std::vector<Entry>& list) {
        std::vector<std::string> out;
        for (const Entry& e : list) out.push_back(e.session_id + " " + e.claim_code.value_or("-"));
        return out;
    };
    const auto write = [&](const std::vector<Entry>& list) {
        std::filesystem::create_directories(history_file().parent_path());
        std::ofstream(history_file(), std::ios::trunc) << app::write_history_text(list);
    };
    // Another copy of the program on the same data folder.
    app::AppHandle other_copy(platform, std::make_shared<app::AppState>(fake.clock));
    Entry theirs = records(1)[0];
    theirs.session_id = "another-copy";
    theirs.claim_code = "OTHER1";

    const struct {
        const char* what;
        std::size_t listed;
        std::function<void()> meanwhile;
        std::vector<Entry> after;
    } cases[] = {
        {"a full list", 50, [] {}, records(50)},
        {"another copy records a report meanwhile", 50,
         [&] { ASSERT_TRUE(app::record_sent_report(other_copy, theirs).ok()); },
         [&] {
             std::vector<Entry> list = records(49);
             list.insert(list.begin(), theirs);
             return list;
         }()},
        {"a longer list", 60, [] {}, records(50)},
        {"an older build writes a longer list meanwhile", 50,
         [&] {
             std::vector<Entry> list = records(60);
             list.insert(list.begin(), history().front());
             write(list);
         },
         records(50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(records(c.listed));
        hold_status_questions();
        stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(500, "internal", "boom"));
        Reply reply;
        std::thread send([&] { reply = call("submit"); });
        ASSERT_TRUE(wait_until_asked());
        // Written first, not confirmed, and pushing nothing out of a full list.
        const std::vector<Entry> asking = history();
        ASSERT_FALSE(asking.empty());
        EXPECT_TRUE(asking.front().unconfirmed);
        EXPECT_EQ(asking.size(), std::min<std::size_t>(c.listed, 50) + 1);
        c.meanwhile();
        let_go();
        send.join();
        ASSERT_FALSE(reply.ok) << reply.json;
        EXPECT_EQ(ids(history()), ids(c.after));
    }
}

// What became of the record while the server was asked decides what the send says and what the
// program's end tells of it once the window is gone: a record a refresh confirmed meanwhile (the
// server holds the report after all) stays, and the send is left not confirmed rather than failed
// as safe to send again; one the person removed meanwhile is not said to be in the list.
TEST_F(UnansweredUpload, ARecordChangedWhileTheServerIsAskedDecidesWhatTheSendAndTheEndSay) {
    using Kind = app::SendLoss::Kind;
    app::AppHandle other_copy(platform, std::make_shared<app::AppState>(fake.clock));
    enum class Send { NotConfirmed, Failed };
    const struct {
        const char* what;
        std::function<void(const std::string& id)> meanwhile;
        Send send;
        bool listed;
        std::optional<Kind> told;
    } cases[] = {
        {"confirmed by another copy's refresh",
         [&](const std::string& id) {
             api::SessionStatus uploaded;
             uploaded.status = api::SessionState::Uploaded;
             uploaded.claim_expires_at = "2031-01-01T00:00:00Z";
             ASSERT_TRUE(app::apply_status_to_history(other_copy, history_file(), id, uploaded).ok());
         },
         Send::NotConfirmed, true, std::nullopt},
        {"removed by the person",
         [&](const std::string& id) {
             const Reply removed = call("history_remove", R"({"sessionId":")" + id + R"("})");
             ASSERT_TRUE(removed.ok) << removed.json;
         },
         Send::Failed, false, Kind::NotSent},
    };
    state->sends.begin_ending();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hold_status_questions();
        stand_in.model().fail_next("PUT", "/api/v1/sessions/", error_envelope(500, "internal", "boom"));
        const std::size_t told_before = state->sends.losses_to_tell().size();
        Reply reply;
        std::thread send([&] { reply = call("submit"); });
        ASSERT_TRUE(wait_until_asked());
        const std::string id = stand_in.model().sessions().back().id;
        c.meanwhile(id);
        let_go();
        send.join();
        if (c.send == Send::NotConfirmed) {
            ASSERT_TRUE(reply.ok) << reply.json;
            EXPECT_EQ(value_of(reply.json)["unconfirmed"], true);
            EXPECT_EQ(value_of(reply.json)["sessionId"], id);
        } else {
            ASSERT_FALSE(reply.ok) << reply.json;
        }
        const std::vector<Entry> listed = history();
        const auto record =
            std::find_if(listed.begin(), listed.end(), [&](const Entry& e) { return e.session_id == id; });
        EXPECT_EQ(record != listed.end(), c.listed);
        if (record != listed.end()) {
            EXPECT_FALSE(record->unconfirmed);
        }
        const auto losses = state->sends.losses_to_tell();
        if (!c.told) {
            EXPECT_EQ(losses.size(), told_before);
        } else {
            ASSERT_EQ(losses.size(), told_before + 1);
            EXPECT_EQ(losses.back().kind, *c.told) << app::send_loss_line(losses.back());
        }
    }
}

// A send settled by the status takes the claim expiry that status gives, the server's latest
// word, in the answer and the record: at once, or when checked again.
TEST_F(UnansweredUpload, ASettledSendTakesTheStatussClaimExpiry) {
    const std::string later = "2031-02-03T04:05:06Z";
    const auto held_until_later = [&] {
        stand_in.model().fail_next(
            "GET", "/api/v1/sessions/",
            json_answer(200, R"({"status":"uploaded","claimExpiresAt":")" + later + R"(","certificate":null})"));
    };
    stand_in.model().take_next_scan_upload_answering(dropped_connection());
    held_until_later();
    const Reply at_once = call("submit");
    ASSERT_TRUE(at_once.ok) << at_once.json;
    EXPECT_EQ(value_of(at_once.json)["claimExpiresAt"], later);
    EXPECT_EQ(history().at(0).claim_expires_at, later);

    drop_next_upload_untaken();
    const Reply unconfirmed = call("submit");
    ASSERT_TRUE(unconfirmed.ok) << unconfirmed.json;
    const std::string id = value_of(unconfirmed.json)["sessionId"];
    EXPECT_NE(value_of(unconfirmed.json)["claimExpiresAt"], later);
    held_until_later();
    EXPECT_EQ(value_of(check(id))["claimExpiresAt"], later);
    EXPECT_EQ(history().at(0).session_id, id);
    EXPECT_EQ(history().at(0).claim_expires_at, later);
}

// Checking again when the question gets no usable answer is not answered as if the server had
// spoken: it fails with why, and the send's outcome for a page loaded again stays as it was.
TEST_F(UnansweredUpload, CheckingAgainWithoutAnAnswerSaysThatAskingFailed) {
    drop_next_upload_untaken();
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    const std::string id = value_of(sent.json)["sessionId"];
    const struct {
        const char* what;
        ScriptedAnswer answer;
        const char* kind;
    } cases[] = {
        {"an answer that is not UTF-8", json_answer(200, "{\"status\":\"\xff\"}"), "network"},
        {"a gateway's 502", html_answer(502, "<h1>Bad gateway</h1>"), "server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in.model().fail_next("GET", "/api/v1/sessions/" + id, c.answer);
        const Reply asked = call("check_send", R"({"sessionId":")" + id + R"("})");
        ASSERT_FALSE(asked.ok) << asked.json;
        const nlohmann::json failure = value_of(asked.json);
        EXPECT_EQ(failure["kind"], c.kind);
        EXPECT_EQ(failure["detail"].get<std::string>().rfind("the server could not be asked whether it holds the "
                                                             "report: ",
                                                             0),
                  0u)
            << failure;
    }
    const nlohmann::json outcome = value_of(call("send_outcome", R"({"wait":false})").json)["outcome"];
    EXPECT_EQ(outcome["answer"], value_of(sent.json));
    EXPECT_EQ(value_of(check(id))["unconfirmed"], true);  // the server answers again: still "created"
}

// The upload's answer keeps its meaning past a question that went unanswered: after the server's
// own error, a later "created" ends the send as that error would have (its record taken out again,
// its problem report sent, the send no longer waited on), while after a gateway's 5xx page it stays
// not confirmed, since the server may still take the report.
TEST_F(UnansweredUpload, AServerErrorsMeaningOutlivesAnUnansweredQuestion) {
    const struct {
        const char* what;
        ScriptedAnswer answer;
        bool ends;
    } cases[] = {
        {"the server's error body with 500", error_envelope(500, "internal", "boom"), true},
        {"a 503 page", html_answer(503, "<h1>Service unavailable</h1>"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in.model().fail_next("PUT", "/api/v1/sessions/", c.answer);
        stand_in.model().fail_next("GET", "/api/v1/sessions/", html_answer(502, "<h1>Bad gateway</h1>"));
        const Reply sent = call("submit");
        ASSERT_TRUE(sent.ok) << sent.json;
        EXPECT_EQ(value_of(sent.json)["unconfirmed"], true);
        const std::string id = value_of(sent.json)["sessionId"];
        ASSERT_EQ(history().at(0).session_id, id);
        const std::size_t reports = stand_in.model().diagnostics().size();

        const Reply asked = call("check_send", R"({"sessionId":")" + id + R"("})");
        if (!c.ends) {
            ASSERT_TRUE(asked.ok) << asked.json;
            EXPECT_EQ(value_of(asked.json)["unconfirmed"], true);
            EXPECT_EQ(history().at(0).session_id, id);
            continue;
        }
        ASSERT_FALSE(asked.ok) << asked.json;
        const nlohmann::json failure = value_of(asked.json);
        EXPECT_EQ(failure["kind"], "server");
        EXPECT_EQ(failure["reach"], "serverError");
        EXPECT_EQ(failure["sendEnded"], true);
        EXPECT_EQ(failure["detail"], "boom (internal, HTTP 500)");
        EXPECT_TRUE(failure["report"].is_string());
        EXPECT_EQ(stand_in.model().diagnostics().size(), reports + 1);
        for (const Entry& e : history()) EXPECT_NE(e.session_id, id);
        // Ended: no longer a send of this run that waits for the server.
        const Reply again = call("check_send", R"({"sessionId":")" + id + R"("})");
        ASSERT_FALSE(again.ok);
        EXPECT_FALSE(value_of(again.json).contains("sendEnded")) << again.json;
    }
}

// Once the window is gone, the end says what became of a send whose upload got no usable answer,
// as the real send left it: kept in the list not confirmed, or (its record lost) that it may have
// reached the server, or, held by the server, sent and not recorded; after a server error whose
// session was still "created", not sent.
TEST_F(UnansweredUpload, TheEndTellsWhatBecameOfASendAskedAbout) {
    using Kind = app::SendLoss::Kind;
    const struct {
        const char* what;
        ScriptedAnswer answer;
        bool taken;
        bool unsavable;
        Kind told;
    } cases[] = {
        {"dropped, not kept by the server", dropped_connection(), false, false, Kind::KeptUnconfirmed},
        {"a gateway's 504, not kept by the server", html_answer(504, "<h1>Gateway timeout</h1>"), false, false,
         Kind::KeptUnconfirmed},
        {"a server error, not kept by the server", error_envelope(500, "internal", "boom"), false, false,
         Kind::NotSent},
        // From here on no record can be kept.
        {"dropped, not kept, no record", dropped_connection(), false, true, Kind::MaybeSent},
        {"a gateway's 502, kept by the server, no record", html_answer(502, "<h1>Bad gateway</h1>"), true, true,
         Kind::NotRecorded},
    };
    state->sends.begin_ending();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unsavable) make_history_unsavable();
        if (c.taken) {
            stand_in.model().take_next_scan_upload_answering(c.answer);
        } else {
            stand_in.model().fail_next("PUT", "/api/v1/sessions/", c.answer);
        }
        const std::size_t told_before = state->sends.losses_to_tell().size();
        (void)call("submit");
        const auto losses = state->sends.losses_to_tell();
        ASSERT_EQ(losses.size(), told_before + 1);
        const app::SendLoss& loss = losses.back();
        EXPECT_EQ(loss.kind, c.told) << app::send_loss_line(loss);
        ASSERT_TRUE(loss.claim);
        EXPECT_EQ(loss.claim->claim_code, stand_in.model().sessions().back().claim_code);
    }
}

}  // namespace unanswered_upload
}  // namespace zorvan::testing
