// A history.json that is there but cannot be read (a failing disk, no descriptors left, a lease
// that failed the open, a read that ended early) is never taken for an empty history: every
// command that rewrites the file leaves it byte for byte and says what happened, the list says
// the history could not be read, and a sent report's answer says its record was not kept.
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
};

struct Command {
    const char* name;
    // Reads of history.json the command makes, unharmed, before the one that fails.
    int reads_before;
};

// For Cut, `error` is how many bytes the read gives before it ends.
const Fault kFaults[] = {
    {ReadFault::At::Open, EIO}, {ReadFault::At::Open, EMFILE}, {ReadFault::At::Open, EAGAIN},
    {ReadFault::At::Read, EIO}, {ReadFault::At::Cut, 300},     {ReadFault::At::Cut, 0},
};

std::string failure_text(const Fault& fault) {
    if (fault.at == ReadFault::At::Cut) return "history.json changed while it was read";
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

    app::inject_read_fault({"history.json", fault.at, fault.error, 1, command.reads_before});
    const std::string name = command.name;
    const Reply reply = name == "history_remove" ? call(name, R"({"sessionId":")" + first_id + R"("})") : call(name);
    const std::string read_text = failure_text(fault);

    if (name == "submit") {
        // The report is sent and its answer shown, saying that its record was not kept.
        EXPECT_TRUE(reply.ok) << reply.json;
        EXPECT_EQ(value_of(reply.json)["historyError"], read_text);
        EXPECT_NE(log().find("] history not saved: " + read_text + "\n"), std::string::npos) << log();
    } else if (name == "poll_status") {
        EXPECT_TRUE(reply.ok) << reply.json;
        EXPECT_EQ(value_of(reply.json)["state"], "published");
    } else {
        EXPECT_FALSE(reply.ok) << reply.json;
        EXPECT_EQ(reply.json, "\"" + read_text + "\"");
    }
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(folder_names(), names_before);

    // Once the disk answers again, nothing was lost.
    EXPECT_GE(app::load_history(history_file(), fake.clock).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryRewritingCommand, HistoryReadFailure,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::ValuesIn(kCommands)),
                         [](const auto& info) {
                             const Fault& f = std::get<0>(info.param);
                             const Command& c = std::get<1>(info.param);
                             return std::string(c.name) + "_" + std::to_string(c.reads_before) + "_" + at_name(f.at) +
                                    "_" + std::to_string(f.error);
                         });

TEST_F(UploadFixture, AReportSentWhileTheHistoryCouldNotBeReadCostsNoEarlierRecord) {
    ASSERT_TRUE(call("submit").ok);
    ASSERT_TRUE(call("submit").ok);
    app::inject_read_fault({"history.json", ReadFault::At::Open, EMFILE, 1, 0});
    ASSERT_TRUE(call("submit").ok);
    ASSERT_TRUE(call("submit").ok);
    app::clear_read_faults();
    // The report sent during the failure has no record; the three others all do.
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

}  // namespace
}  // namespace zorvan::testing
