// The set-aside button moves only the file it judged. A person may put a list back in the file's
// place by hand at any moment, without the program's locks: by a rename over it (another file),
// or by copying over it (the same file, new bytes). Whichever way and whenever it lands between
// the judgment and the move, the restored list stays where it is and is answered, and a file that
// was set aside holds exactly the bytes that were judged.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/data_folder/data_folder.hpp"
#include "app/history/history_file.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using app::PlantedFileFault;

class SetAsideRace : public UploadFixture {
protected:
    void TearDown() override { app::clear_planted_file_faults(); }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A file that is not a list, seen by the screen and left standing long enough to be judged.
    void show_a_file_that_is_not_a_list() {
        std::filesystem::create_directories(history_file().parent_path());
        { std::ofstream(history_file(), std::ios::binary) << kNotAList; }
        ASSERT_FALSE(call("history_list").ok);
        fake.clock.advance_ms(10'500);
    }

    // The list a person restores: one record.
    static std::string restored_list() {
        app::Entry e;
        e.session_id = "restored";
        e.server = "https://server.invalid";
        e.upload_token = "secret-token";
        e.sent_at = 1714557600000;
        e.claim_code = "K7M2Q9";
        e.claim_expires_at = "2099-01-01T00:00:00Z";
        return app::write_history_text({e});
    }

    // The restore by a rename over the file: another file stands in its place.
    void restore_by_rename() {
        const auto beside = history_file().parent_path() / "restored.json";
        { std::ofstream(beside, std::ios::binary) << restored_list(); }
        std::filesystem::rename(beside, history_file());
    }

    // The restore by a copy over the file: the same file, its bytes written anew.
    void restore_by_copy() { std::ofstream(history_file(), std::ios::binary | std::ios::trunc) << restored_list(); }

    static constexpr const char* kNotAList = "{\"not\": \"a list\"}";
};

TEST_F(SetAsideRace, AListRestoredBetweenTheJudgmentAndTheMoveStaysAndIsAnswered) {
    struct Case {
        const char* name;
        PlantedFileFault::At at;
        int after;
        std::function<void()> restore;
        // Empty: the restored list is answered.
        std::string refusal;
    };
    const Case cases[] = {
        // Once the judgment is made, before the move looks at the entry again.
        {"renamed over, after the judgment", PlantedFileFault::At::BeforeKeep, 0, [this] { restore_by_rename(); }, ""},
        {"copied over, after the judgment", PlantedFileFault::At::BeforeKeep, 0, [this] { restore_by_copy(); }, ""},
        // After that look, in the moment before the rename: the moved file goes back.
        {"renamed over, just before the move", PlantedFileFault::At::BeforeMove, 0, [this] { restore_by_rename(); },
         ""},
        {"copied over, just before the move", PlantedFileFault::At::BeforeMove, 0, [this] { restore_by_copy(); }, ""},
        // During the judgment's second look: that read meets the change and says so.
        {"renamed over, during the judgment's read", PlantedFileFault::At::BeforeRead, 1,
         [this] { restore_by_rename(); }, "history.json changed while it was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(history_file().parent_path());
        show_a_file_that_is_not_a_list();
        bool restored = false;
        app::plant_file_fault({"history.json", c.at, 0, 1, c.after, [&] {
                                   c.restore();
                                   restored = true;
                               }});
        const Reply reply = call("history_set_aside");
        app::clear_planted_file_faults();
        ASSERT_TRUE(restored);
        if (c.refusal.empty()) {
            ASSERT_TRUE(reply.ok) << reply.json;
            const nlohmann::json answer = value_of(reply.json);
            ASSERT_TRUE(answer.contains("list")) << reply.json;
            ASSERT_EQ(answer["list"].size(), 1u) << reply.json;
            EXPECT_EQ(answer["list"][0]["sessionId"], "restored");
            EXPECT_FALSE(answer.contains("absent")) << reply.json;
        } else {
            EXPECT_EQ(value_of(reply.json), c.refusal);
        }
        EXPECT_EQ(read(history_file()), restored_list());
        // Nothing of the restored list went aside; any copy is what was judged.
        for (const auto& e : std::filesystem::directory_iterator(history_file().parent_path())) {
            if (e.path().filename().string().starts_with("history.json.invalid")) {
                EXPECT_EQ(read(e.path()), kNotAList) << e.path();
            }
        }
        EXPECT_EQ(log().find("kept it as"), std::string::npos) << log();
    }
}

// A file of its own that is not a list either, put there just before the move, is judged on its
// own: it has not stood long enough, so the button says so and moves nothing.
TEST_F(SetAsideRace, AnotherFileThatIsNotAListPutThereBeforeTheMoveIsJudgedAgain) {
    show_a_file_that_is_not_a_list();
    app::plant_file_fault({"history.json", PlantedFileFault::At::BeforeMove, 0, 1, 0, [&] {
                               const auto beside = history_file().parent_path() / "other.json";
                               { std::ofstream(beside, std::ios::binary) << "[1,"; }
                               std::filesystem::rename(beside, history_file());
                           }});
    const Reply reply = call("history_set_aside");
    EXPECT_EQ(reply.json, R"("history.json was changed moments ago and does not read as a history yet")");
    EXPECT_EQ(read(history_file()), "[1,");
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));
}

// Nothing in the file's place is said apart from a list that is there and empty.
TEST_F(SetAsideRace, NothingInTheFilesPlaceIsAnsweredAsAbsent) {
    EXPECT_EQ(call("history_set_aside").json, R"({"list":[],"absent":true})");  // no folder
    std::filesystem::create_directories(history_file().parent_path());
    EXPECT_EQ(call("history_set_aside").json, R"({"list":[],"absent":true})");  // no file
    { std::ofstream(history_file(), std::ios::binary) << "[]"; }
    EXPECT_EQ(call("history_set_aside").json, R"({"list":[]})");
    // Gone between the judgment and the move: nothing to keep, nothing there.
    std::filesystem::remove(history_file());
    show_a_file_that_is_not_a_list();
    app::plant_file_fault(
        {"history.json", PlantedFileFault::At::BeforeMove, 0, 1, 0, [&] { std::filesystem::remove(history_file()); }});
    EXPECT_EQ(call("history_set_aside").json, R"({"list":[],"absent":true})");
}

}  // namespace
}  // namespace zorvan::testing
