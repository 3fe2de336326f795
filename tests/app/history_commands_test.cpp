// The history commands that touch only the file (list, remove, clear) and every command's
// answer without a data folder or without history.json; a clear never deletes a claim code the
// person was not shown.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_folder/data_folder.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_store.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using app::Entry;

class HistoryCommands : public UploadFixture {
protected:
    std::string file_text() {
        std::ifstream in(history_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static Entry record(std::string id) {
        Entry e;
        e.session_id = std::move(id);
        e.server = "https://server.invalid";
        e.upload_token = "secret-token";
        e.sent_at = 1714557600000;
        e.claim_code = "K7M2Q9";
        e.claim_expires_at = "2099-01-01T00:00:00Z";
        return e;
    }
};

TEST_F(HistoryCommands, WithoutADataFolderTheListIsEmptyAndTheOthersRefuse) {
    fake.folders.local_app_data_path = std::nullopt;
    EXPECT_EQ(call("history_list").json, "[]");
    for (const char* name : {"history_refresh", "history_clear"}) {
        const Reply reply = call(name);
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_EQ(reply.json, "\"no data folder\"") << name;
    }
    const Reply removed = call("history_remove", R"({"sessionId":"a"})");
    EXPECT_FALSE(removed.ok);
    EXPECT_EQ(removed.json, "\"no data folder\"");
    EXPECT_TRUE(stand_in.requests().empty());
}

TEST_F(HistoryCommands, WithoutTheFileListAndRefreshAreEmptyRemoveWritesAnEmptyListClearAnswersNull) {
    EXPECT_EQ(call("history_list").json, "[]");
    EXPECT_EQ(call("history_refresh").json, R"({"list":[],"asked":0,"unanswered":0})");
    EXPECT_FALSE(std::filesystem::exists(history_file()));
    EXPECT_EQ(call("history_clear").json, "null");
    EXPECT_EQ(call("history_clear").json, "null");

    const Reply removed = call("history_remove", R"({"sessionId":"nobody"})");
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.json, "null");
    EXPECT_EQ(file_text(), "[]");
    EXPECT_TRUE(stand_in.requests().empty());
}

TEST_F(HistoryCommands, ListAnswersThePagesViewWithoutServerOrToken) {
    Entry a = record("a");
    a.grade_score = 81.0;
    ASSERT_TRUE(app::save_history(history_file(), {a}, {}).ok());
    EXPECT_EQ(call("history_list").json,
              R"([{"sessionId":"a","sentAt":1714557600000,"manufacturer":null,"model":null,"gradeLetter":null,)"
              R"("gradeScore":81.0,"claimCode":"K7M2Q9","claimUrl":null,"claimExpiresAt":"2099-01-01T00:00:00Z",)"
              R"("certificateUrl":null,"publicId":null,"expired":false}])");
}

TEST_F(HistoryCommands, RemoveTakesEveryRecordOfTheSessionAndKeepsTheOrderOfTheRest) {
    ASSERT_TRUE(app::save_history(history_file(), {record("x"), record("a"), record("x"), record("b")}, {}).ok());
    EXPECT_EQ(call("history_remove", R"({"sessionId":"x"})").json, "null");
    const auto left = app::load_history(history_file(), fake.clock);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].session_id, "a");
    EXPECT_EQ(left[1].session_id, "b");
    EXPECT_EQ(call("history_remove", R"({"sessionId":"A"})").json, "null");  // exact comparison
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 2u);

    const Reply missing = call("history_remove", "{}");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("invalid args `sessionId` for command `history_remove`"), std::string::npos);
    const Reply wrong = call("history_remove", R"({"sessionId":5})");
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.json.find("invalid type"), std::string::npos);
}

TEST_F(HistoryCommands, ClearDeletesAHistoryAndLeavesTheFolder) {
    ASSERT_TRUE(app::save_history(history_file(), {record("a")}, {}).ok());
    { std::ofstream(history_file().string() + ".tmp") << "left over"; }
    EXPECT_EQ(call("history_clear").json, "null");
    EXPECT_FALSE(std::filesystem::exists(history_file()));
    EXPECT_TRUE(std::filesystem::exists(history_file().string() + ".tmp"));
    EXPECT_EQ(call("history_list").json, "[]");

    // A folder in the file's place is not a history: the clear keeps it aside with what it holds.
    std::filesystem::create_directories(history_file());
    { std::ofstream(history_file() / "note.txt") << "kept"; }
    const Reply cleared = call("history_clear");
    EXPECT_EQ(cleared.json, R"({"keptAs":"history.json.invalid.1"})");
    EXPECT_TRUE(std::filesystem::is_regular_file(history_file().string() + ".invalid.1/note.txt"));
    EXPECT_EQ(call("history_list").json, "[]");
}

// A clear deletes only what it read as a history: a file it cannot read stays as it is, and one
// that does not read as a history (cut short, or not valid), whose records were never on a list,
// is kept aside as a save keeps it, and the answer says where.
TEST_F(HistoryCommands, AClearNeverDestroysAFileItCouldNotReadAsAHistory) {
    std::vector<Entry> two = {record("waiting"), record("published")};
    two[1].certificate_url = "https://z.test/v/1";
    const std::string whole = app::write_history_text(two);
    struct Case {
        const char* name;
        std::string bytes;
        std::string args;
    };
    const Case cases[] = {
        {"cut, the list shown", whole.substr(0, whole.size() - 40), R"({"sessionIds":["published"]})"},
        {"cut, no list", whole.substr(0, whole.size() - 40), "{}"},
        {"not valid, the list shown", "[{\"sessionId\": 7}]", R"({"sessionIds":[]})"},
        {"not valid, no list", "null", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(history_file().parent_path());
        std::filesystem::create_directories(history_file().parent_path());
        { std::ofstream(history_file(), std::ios::binary) << c.bytes; }
        // Not yet judged: another program may be writing it. Nothing is deleted.
        const Reply young = call("history_clear", c.args);
        EXPECT_FALSE(young.ok);
        EXPECT_EQ(young.json, "\"history.json does not read as a history yet\"");
        EXPECT_EQ(file_text(), c.bytes);
        // Seen unchanged for ten seconds and more: kept aside, the list empty.
        fake.clock.advance_ms(10'500);
        const Reply cleared = call("history_clear", c.args);
        EXPECT_TRUE(cleared.ok) << cleared.json;
        EXPECT_EQ(cleared.json, R"({"keptAs":"history.json.invalid.1"})");
        EXPECT_FALSE(std::filesystem::exists(history_file()));
        std::ifstream aside(history_file().string() + ".invalid.1", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.bytes);
        EXPECT_EQ(call("history_list").json, "[]");
    }
    EXPECT_NE(log().find("history file is not valid; kept it as history.json.invalid.1"), std::string::npos);

    // A file that cannot be read at all stays byte for byte.
    ASSERT_TRUE(app::save_history(history_file(), two, {}).ok());
    app::plant_file_fault({"history.json", app::PlantedFileFault::At::Open, EIO, 1, 0});
    const Reply unreadable = call("history_clear");
    app::clear_planted_file_faults();
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(unreadable.json, "\"history.json could not be read: Input/output error (os error 5)\"");
    EXPECT_EQ(file_text(), whole);
}

TEST_F(HistoryCommands, ClearGivenTheListShownNeverDeletesAReportThatWasNotOnIt) {
    // Every kind of record counts: a published certificate's address, an expired claim and a
    // record whose claim the rule has just cleared are as much the person's as a waiting code.
    Entry published = record("published");
    published.certificate_url = "https://zorvan.test/c/1";
    Entry expired = record("expired");
    expired.expired = true;
    Entry claim_over = record("claim-over");  // the rule clears its code at the fake clock's time
    claim_over.claim_expires_at = "2024-01-01T00:00:00Z";
    const std::vector<Entry> file{record("a"), published, expired, claim_over};
    struct Case {
        const char* name;
        std::string args;
        bool deleted;
    };
    const Case cases[] = {
        {"every report shown", R"({"sessionIds":["claim-over","a","expired","published"]})", true},
        {"a waiting report not shown", R"({"sessionIds":["claim-over","expired","published"]})", false},
        {"a published report not shown", R"({"sessionIds":["a","expired","claim-over"]})", false},
        {"an expired report not shown", R"({"sessionIds":["a","published","claim-over"]})", false},
        {"an empty list shown", R"({"sessionIds":[]})", false},
        {"nothing said: whatever the file holds", "{}", true},
        {"null: whatever the file holds", R"({"sessionIds":null})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app::save_history(history_file(), file, {}).ok());
        // A load tidies the file first (the claim expiry rule), as the clear's own load does.
        (void)app::load_history(history_file(), fake.clock);
        const std::string before = file_text();
        const Reply reply = call("history_clear", c.args);
        if (c.deleted) {
            EXPECT_EQ(reply.json, "null");
            EXPECT_FALSE(std::filesystem::exists(history_file()));
        } else {
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.json, "\"" + std::string(app::kUnshownReportText) + "\"");
            EXPECT_EQ(file_text(), before);
        }
    }
    for (const char* bad : {R"({"sessionIds":"a"})", R"({"sessionIds":["a",5]})", R"({"sessionIds":{}})"}) {
        ASSERT_TRUE(app::save_history(history_file(), {record("a")}, {}).ok());
        const Reply reply = call("history_clear", bad);
        EXPECT_FALSE(reply.ok) << bad;
        EXPECT_NE(reply.json.find("invalid args `sessionIds` for command `history_clear`: invalid type"),
                  std::string::npos)
            << reply.json;
        EXPECT_TRUE(std::filesystem::exists(history_file())) << bad;
    }
}

TEST_F(HistoryCommands, AReportAnotherCopyRecordsAfterTheListWasShownSurvivesTheClear) {
    ASSERT_TRUE(call("submit").ok);
    const nlohmann::json shown = value_of(call("history_list").json);
    ASSERT_EQ(shown.size(), 1u);
    // Another copy of the program, whose send ends after the list was shown (its window closed
    // during the send), records its report.
    const std::string saver = std::string(ZORVAN_HISTORY_SAVER) + " '" + data.path().string() + "' late- 1 >/dev/null";
    ASSERT_EQ(std::system(saver.c_str()), 0);
    const std::string agreed = R"({"sessionIds":[")" + shown[0]["sessionId"].get<std::string>() + R"("]})";
    const Reply refused = call("history_clear", agreed);
    EXPECT_EQ(refused.json, "\"" + std::string(app::kUnshownReportText) + "\"");
    // The list shown again holds the new report; cleared with it in view, both go.
    const nlohmann::json again = value_of(call("history_list").json);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]["sessionId"], "late-0");
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& item : again) ids.push_back(item["sessionId"]);
    EXPECT_EQ(call("history_clear", R"({"sessionIds":)" + ids.dump() + "}").json, "null");
    EXPECT_FALSE(std::filesystem::exists(history_file()));
}

// The set-aside button decides from what stands in the list's place at the click, under the
// locks: only a file that does not read as a history is moved (byte for byte); a history, or no
// file, is left exactly as it is and its list answered, and a file it could not judge stays.
TEST_F(HistoryCommands, SetAsideMovesOnlyAFileThatDoesNotReadAsAHistoryAtTheClick) {
    const std::string list = app::write_history_text({record("a"), record("b")});
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        bool settled;
        std::string answer;  // empty: kept aside as history.json.invalid.1
    };
    const Case cases[] = {
        {"not valid", std::string("{\"sessionId\": 7}"), true, ""},
        {"empty", std::string(), true, ""},
        {"a history", list, true, ""},
        {"no file", std::nullopt, true, R"({"list":[],"absent":true})"},
        {"not valid, not yet judged", std::string("[1,2]"), false, R"("history.json does not read as a history yet")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(history_file().parent_path());
        std::filesystem::create_directories(history_file().parent_path());
        if (c.bytes) std::ofstream(history_file(), std::ios::binary) << *c.bytes;
        (void)call("history_list");  // the screen's look
        if (c.settled) fake.clock.advance_ms(10'500);
        const Reply reply = call("history_set_aside");
        const bool a_list = c.bytes && *c.bytes == list;
        if (a_list) {
            EXPECT_TRUE(reply.ok);
            const nlohmann::json answer = value_of(reply.json);
            ASSERT_EQ(answer["list"].size(), 2u) << reply.json;
            EXPECT_EQ(answer["list"][0]["sessionId"], "a");
        } else if (c.answer.empty()) {
            EXPECT_EQ(reply.json, R"({"keptAs":"history.json.invalid.1"})");
            std::ifstream aside(history_file().string() + ".invalid.1", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), *c.bytes);
            EXPECT_FALSE(std::filesystem::exists(history_file()));
            continue;
        } else {
            EXPECT_EQ(reply.json, c.answer);
        }
        // Nothing moved, nothing made, nothing changed.
        EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));
        EXPECT_EQ(std::filesystem::exists(history_file()), c.bytes.has_value());
        if (c.bytes) {
            EXPECT_EQ(file_text(), *c.bytes);
        }
    }

    // A file that could not be read is neither moved nor passed off as a list.
    { std::ofstream(history_file(), std::ios::binary) << "[1"; }
    (void)call("history_list");
    fake.clock.advance_ms(10'500);
    app::plant_file_fault({"history.json", app::PlantedFileFault::At::Open, EIO, 1, 0});
    const Reply unreadable = call("history_set_aside");
    app::clear_planted_file_faults();
    EXPECT_EQ(unreadable.json, "\"history.json could not be read: Input/output error (os error 5)\"");
    EXPECT_EQ(file_text(), "[1");
}

// The screen showed a file that is not a list; before the click, another copy of the program sent
// a report over it (setting that file aside itself and starting a new list). The click deletes
// nothing and moves nothing: the new list is answered and stays, and so does the copy.
TEST_F(HistoryCommands, SetAsideAfterAnotherCopyStartedANewListKeepsThatList) {
    std::filesystem::create_directories(history_file().parent_path());
    { std::ofstream(history_file(), std::ios::binary) << "not a list"; }
    (void)call("history_list");
    fake.clock.advance_ms(10'500);
    const Reply shown = call("history_list");
    ASSERT_FALSE(shown.ok) << shown.json;
    ASSERT_NE(shown.json.find("kept as it stands"), std::string::npos) << shown.json;
    const std::string saver = std::string(ZORVAN_HISTORY_SAVER) + " '" + data.path().string() + "' other- 1 >/dev/null";
    ASSERT_EQ(std::system(saver.c_str()), 0);
    const std::string after_send = file_text();

    const Reply reply = call("history_set_aside");
    EXPECT_TRUE(reply.ok);
    const nlohmann::json answer = value_of(reply.json);
    ASSERT_EQ(answer["list"].size(), 1u) << reply.json;
    EXPECT_EQ(answer["list"][0]["sessionId"], "other-0");
    EXPECT_EQ(file_text(), after_send);
    std::ifstream aside(history_file().string() + ".invalid.1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "not a list");
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.2"));
}

// A history this user may not read: reading again will not help, so the refusal says where the
// file is, for the person to give it back its permissions or move it; it is never an empty list.
TEST_F(HistoryCommands, AHistoryTheUserMayNotReadIsRefusedWithWhereItIs) {
    ASSERT_TRUE(app::save_history(history_file(), {record("a")}, {}).ok());
    const std::string before = file_text();
    for (const int error : {EACCES, EPERM}) {
        SCOPED_TRACE(error);
        app::plant_file_fault({"history.json", app::PlantedFileFault::At::Open, error, 2, 0});
        const Reply listed = call("history_list");
        const Reply set_aside = call("history_set_aside");
        app::clear_planted_file_faults();
        for (const Reply& reply : {listed, set_aside}) {
            EXPECT_FALSE(reply.ok);
            const std::string text = value_of(reply.json).get<std::string>();
            EXPECT_EQ(text.rfind("history.json could not be read: ", 0), 0u) << text;
            EXPECT_NE(text.find("(os error " + std::to_string(error) + ")"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string(app::kFileIsAt) + history_file().string()), std::string::npos) << text;
        }
        EXPECT_EQ(file_text(), before);
    }
}

// The copies set aside that the page names: only plain files under the kept-aside name, bare or
// with any number an unsigned 64-bit integer holds (0 too), in number order (9 after 2, not
// before), with the folder's full path. A
// link, a folder or a pipe under such a name, and names that only look alike, are left out;
// nothing listed is opened, and a link's target is never read.
TEST_F(HistoryCommands, CopiesListsThePlainNumberedCopiesInNumberOrder) {
    const std::filesystem::path folder = history_file().parent_path();
    const std::filesystem::path outside = data.path() / "elsewhere.json";
    struct Case {
        const char* name;
        std::vector<std::string> files;   // plain files made in the folder
        std::vector<std::string> others;  // made as a link (".link"), a folder (".dir") or a pipe (".fifo")
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"none", {"history.json"}, {}, {}},
        {"several with a gap",
         {"history.json.invalid.9", "history.json.invalid.2", "history.json.invalid.10", "history.json.invalid.1"},
         {},
         {"history.json.invalid.1", "history.json.invalid.2", "history.json.invalid.9", "history.json.invalid.10"}},
        {"a link", {"history.json.invalid.1"}, {"history.json.invalid.2.link"}, {"history.json.invalid.1"}},
        {"a folder and a pipe", {}, {"history.json.invalid.3.dir", "history.json.invalid.4.fifo"}, {}},
        {"not a number",
         {"history.json.invalid.x", "history.json.invalid.2b", "history.json.invalid.-1", "history.json.invalid.",
          "history.json.invalid.5.tmp", "other.json.invalid.1", "history.json.invalid.7"},
         {},
         {"history.json.invalid.7"}},
        // The bare copy of older builds first; then any number an unsigned 64-bit integer holds,
        // 0 (never made by the program, but a copy all the same) and ten digits and more among
        // them, and none past it: not even one whose digits would wrap around to a small number.
        {"the bare copy and long numbers",
         {"history.json.invalid.18446744073709551616", "history.json.invalid.18446744073709551615",
          "history.json.invalid.18446744073709551617", "history.json.invalid.99999999999999999999",
          "history.json.invalid.36893488147419103233", "history.json.invalid.1000000000",
          "history.json.invalid.999999999", "history.json.invalid", "history.json.invalid.0"},
         {},
         {"history.json.invalid", "history.json.invalid.0", "history.json.invalid.999999999",
          "history.json.invalid.1000000000", "history.json.invalid.18446744073709551615"}},
    };
    { std::ofstream(outside, std::ios::binary) << "[]"; }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& f : c.files) std::ofstream(folder / f, std::ios::binary) << "[1";
        for (const auto& o : c.others) {
            const std::string kind = o.substr(o.rfind('.'));
            const std::filesystem::path at = folder / o.substr(0, o.rfind('.'));
            if (kind == ".link") std::filesystem::create_symlink(outside, at);
            if (kind == ".dir") std::filesystem::create_directory(at);
            if (kind == ".fifo") {
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            }
        }
        const Reply reply = call("history_copies");
        ASSERT_TRUE(reply.ok) << reply.json;
        const nlohmann::json answer = value_of(reply.json);
        EXPECT_EQ(answer["folder"], folder.string());
        EXPECT_EQ(answer["copies"].get<std::vector<std::string>>(), c.listed);
    }

    // The program's own copy beside the ninth-digit one takes the tenth digit, and is listed.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "history.json.invalid.999999999", std::ios::binary) << "[1"; }
    { std::ofstream(history_file(), std::ios::binary) << "[1"; }
    (void)call("history_list");
    fake.clock.advance_ms(10'500);
    EXPECT_EQ(call("history_clear").json, R"({"keptAs":"history.json.invalid.1000000000"})");
    EXPECT_EQ(value_of(call("history_copies").json)["copies"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"history.json.invalid.999999999", "history.json.invalid.1000000000"}));

    // A data folder that cannot be opened is named, not said by the system's words alone.
    std::filesystem::remove_all(folder);
    { std::ofstream(folder, std::ios::binary) << "not a folder"; }
    EXPECT_EQ(value_of(call("history_copies").json),
              "app.zorvan.desktop could not be opened: Not a directory (os error 20)");
    std::filesystem::remove(folder);

    // Without the folder or a data folder there are none, and nothing is made.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(value_of(call("history_copies").json)["copies"], nlohmann::json::array());
    EXPECT_FALSE(std::filesystem::exists(folder));
    fake.folders.local_app_data_path = std::nullopt;
    EXPECT_EQ(call("history_copies").json, R"({"folder":"","copies":[]})");
}

}  // namespace
}  // namespace zorvan::testing
