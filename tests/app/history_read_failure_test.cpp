// A history.json that is there but cannot be read (a failing disk, no descriptors left, a lease
// that failed the open, a read that ended early, a file still being written) is never taken for
// an empty history: every command that rewrites the file leaves it byte for byte and says what
// happened, the list says the history could not be read, and a sent report's record waits until
// the file reads again, or says in its answer that it was not kept.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/data_folder/data_folder.hpp"
#include "app/history/history_store.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using app::ReadFault;

struct Fault {
    ReadFault::At at;
    int error;
    // How many reads in a row meet the fault: two cut reads cut the second look at the file too.
    int count = 1;
};

struct Command {
    const char* name;
    // Reads of history.json the command makes, unharmed, before the one that fails.
    int reads_before;
};

// For Cut, `error` is how many bytes the read gives before it ends.
const Fault kFaults[] = {
    {ReadFault::At::Open, EIO}, {ReadFault::At::Open, EMFILE}, {ReadFault::At::Open, EAGAIN},
    {ReadFault::At::Read, EIO}, {ReadFault::At::Cut, 300, 2},  {ReadFault::At::Cut, 0, 2},
    {ReadFault::At::Cut, 1, 2},
};

std::string failure_text(const Fault& fault) {
    if (fault.at == ReadFault::At::Cut) return "history.json could not be read whole";
    return "history.json could not be read: " + std::string(std::strerror(fault.error)) + " (os error " +
           std::to_string(fault.error) + ")";
}

const char* at_name(ReadFault::At at) {
    switch (at) {
        case ReadFault::At::Open: return "open";
        case ReadFault::At::Read: return "read";
        case ReadFault::At::Cut: return "cut";
        case ReadFault::At::Write: return "write";
    }
    return "";
}

const Command kCommands[] = {
    {"history_remove", 0},
    {"submit", 0},
    {"poll_status", 0},
    // The refresh reads the list, asks the server, then loads again to apply the answer.
    {"history_refresh", 0},
    {"history_refresh", 1},
    {"history_list", 0},
};

class HistoryReadFailure : public UploadFixture, public ::testing::WithParamInterface<std::tuple<Fault, Command>> {
protected:
    void TearDown() override { app::clear_read_faults(); }

    std::string file_bytes() {
        std::ifstream in(history_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> folder_names() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(history_file().parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(HistoryReadFailure, LeavesTheFileByteForByteAndSaysSo) {
    const auto [fault, command] = GetParam();
    // Two sent reports, both waiting; the server publishes a session when its status is read, so
    // that any update that did reach the file would change it.
    ASSERT_TRUE(call("submit").ok);
    ASSERT_TRUE(call("submit").ok);
    StandInSettings settings = stand_in.model().settings();
    settings.publish_after_reads = 1;
    stand_in.model().set_settings(std::move(settings));
    const std::string before = file_bytes();
    const auto names_before = folder_names();
    ASSERT_EQ(app::load_history(history_file(), fake.clock).size(), 2u);
    const std::string first_id = app::load_history(history_file(), fake.clock).front().session_id;

    app::inject_read_fault({"history.json", fault.at, fault.error, fault.count, command.reads_before});
    const std::string name = command.name;
    const Reply reply = name == "history_remove" ? call(name, R"({"sessionId":")" + first_id + R"("})") : call(name);
    const std::string read_text = failure_text(fault);

    if (name == "submit") {
        // The record waits for the file to read again, and is kept with the others.
        EXPECT_TRUE(reply.ok) << reply.json;
        EXPECT_TRUE(value_of(reply.json)["historyError"].is_null()) << reply.json;
        EXPECT_NE(log().find("] history busy (" + read_text + "); the record waits\n"), std::string::npos) << log();
        EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 3u);
        return;
    }
    if (name == "poll_status") {
        EXPECT_TRUE(reply.ok) << reply.json;
        EXPECT_EQ(value_of(reply.json)["state"], "published");
    } else {
        EXPECT_FALSE(reply.ok) << reply.json;
        EXPECT_EQ(reply.json, "\"" + read_text + "\"");
    }
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(folder_names(), names_before);

    // Once the disk answers again, nothing was lost.
    app::clear_read_faults();
    EXPECT_GE(app::load_history(history_file(), fake.clock).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryRewritingCommand, HistoryReadFailure,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::ValuesIn(kCommands)),
                         [](const auto& info) {
                             const Fault& f = std::get<0>(info.param);
                             const Command& c = std::get<1>(info.param);
                             return std::string(c.name) + "_" + std::to_string(c.reads_before) + "_" + at_name(f.at) +
                                    "_" + std::to_string(f.error) + "_" + std::to_string(f.count);
                         });

TEST_F(UploadFixture, AReportWhoseHistoryNeverReadsAgainSaysSoAfterItsWaitAndCostsNoEarlierRecord) {
    ASSERT_TRUE(call("submit").ok);
    ASSERT_TRUE(call("submit").ok);
    const std::string before = [&] {
        std::ifstream in(history_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Every read fails for longer than the record may wait (the fake clock's sleeps pass at once).
    app::inject_read_fault({"history.json", ReadFault::At::Open, EMFILE, 100000, 0});
    const std::uint64_t slept_before = fake.clock.total_slept_ms();
    const Reply sent = call("submit");
    app::clear_read_faults();
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(sent.json)["historyError"], failure_text({ReadFault::At::Open, EMFILE}));
    // It gave up only once its wait was over, and said why.
    const auto waited = std::chrono::milliseconds(fake.clock.total_slept_ms() - slept_before);
    EXPECT_GE(waited + app::kRecordRetryPause, app::kRecordWait);
    EXPECT_LT(waited, app::kRecordWait + std::chrono::seconds(1));
    EXPECT_NE(log().find("] history not saved: " + failure_text({ReadFault::At::Open, EMFILE}) + "\n"),
              std::string::npos)
        << log();
    std::ifstream in(history_file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    // The next report is recorded with both earlier ones.
    ASSERT_TRUE(call("submit").ok);
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 3u);
}

TEST_F(UploadFixture, AReportWhoseRecordCannotBeWrittenSaysWhyInItsAnswer) {
    ASSERT_TRUE(call("submit").ok);
    ASSERT_TRUE(std::filesystem::exists(history_file()));
    // A full disk: the temporary's write fails.
    app::inject_read_fault({"history.json", ReadFault::At::Write, ENOSPC, 1, 0});
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(sent.json)["historyError"], std::string(std::strerror(ENOSPC)) + " (os error 28)");
    EXPECT_FALSE(value_of(sent.json)["claimCode"].get<std::string>().empty());
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 1u);
    // Kept: no word of it.
    EXPECT_TRUE(value_of(call("submit").json)["historyError"].is_null());
}

TEST_F(UploadFixture, ATextThatDoesNotParseIsSetAsideOnlyOnceTheFileHasStoodStill) {
    // The program's clock reads the machine's time, so the file was changed just now.
    fake.clock.set_unix_time_ms(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    std::filesystem::create_directories(history_file().parent_path());
    std::ofstream(history_file(), std::ios::binary) << "[\n  {\n    \"sessionId\": \"half-writ";
    const std::string young = "\"history.json was changed moments ago and does not read as a history yet\"";
    for (const char* name : {"history_list", "history_remove", "history_clear"}) {
        const Reply reply = std::string(name) == "history_clear" ? call(name, R"({"sessionIds":[]})")
                                                                 : call(name, R"({"sessionId":"nobody"})");
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_EQ(reply.json, young) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));

    // Still the same some seconds later: not a history. The first change keeps it aside, once.
    fake.clock.advance_ms(std::chrono::milliseconds(app::kSettledAge).count() + 1000);
    EXPECT_EQ(call("history_list").json, "[]");
    EXPECT_TRUE(call("history_remove", R"({"sessionId":"nobody"})").ok);
    EXPECT_TRUE(call("history_remove", R"({"sessionId":"nobody"})").ok);
    std::ifstream aside(history_file().string() + ".invalid.1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "[\n  {\n    \"sessionId\": \"half-writ");
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.2"));
    EXPECT_EQ(log_lines(), std::vector<std::string>{"history file was not valid; kept it as history.json.invalid.1"});
}

}  // namespace
}  // namespace zorvan::testing
