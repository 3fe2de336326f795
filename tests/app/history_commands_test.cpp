// The history commands that touch only the file (list, remove, clear) and every command's
// answer without a data folder or without history.json.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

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
    EXPECT_EQ(call("history_refresh").json, "[]");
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

TEST_F(HistoryCommands, ClearDeletesTheFileWhateverItHoldsAndLeavesTheFolder) {
    std::filesystem::create_directories(history_file().parent_path());
    { std::ofstream(history_file()) << "not a history"; }
    { std::ofstream(history_file().string() + ".tmp") << "left over"; }
    EXPECT_EQ(call("history_clear").json, "null");
    EXPECT_FALSE(std::filesystem::exists(history_file()));
    EXPECT_TRUE(std::filesystem::exists(history_file().string() + ".tmp"));
    EXPECT_EQ(call("history_list").json, "[]");

    // Something that cannot be deleted as a file is the command's failure, with the system's text.
    std::filesystem::create_directories(history_file());
    const Reply refused = call("history_clear");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.json.find("(os error "), std::string::npos) << refused.json;
}

}  // namespace
}  // namespace zorvan::testing
