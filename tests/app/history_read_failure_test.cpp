// A history.json that is there but cannot be read (a failing disk, no descriptors left, a lease
// that failed the open, a read that ended early, a file still being written) is never taken for
// an empty history: every command that rewrites the file leaves it byte for byte and says what
// happened, the list says the history could not be read, and a sent report's record waits until
// the file reads again, or says in its answer that it was not kept.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/data_folder/data_folder.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_store.hpp"
#include "platform/fake/fake_clock.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using app::PlantedFileFault;

struct Fault {
    PlantedFileFault::At at;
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
    {PlantedFileFault::At::Open, EIO}, {PlantedFileFault::At::Open, EMFILE}, {PlantedFileFault::At::Open, EAGAIN},
    {PlantedFileFault::At::Read, EIO}, {PlantedFileFault::At::Cut, 300, 2},  {PlantedFileFault::At::Cut, 0, 2},
    {PlantedFileFault::At::Cut, 1, 2},
};

std::string failure_text(const Fault& fault) {
    if (fault.at == PlantedFileFault::At::Cut) return "history.json could not be read whole";
    return "history.json could not be read: " + std::string(std::strerror(fault.error)) + " (os error " +
           std::to_string(fault.error) + ")";
}

const char* at_name(PlantedFileFault::At at) {
    switch (at) {
        case PlantedFileFault::At::Open: return "open";
        case PlantedFileFault::At::Read: return "read";
        case PlantedFileFault::At::Cut: return "cut";
        case PlantedFileFault::At::Write: return "write";
        case PlantedFileFault::At::NoReplace: return "no-replace";
        case PlantedFileFault::At::BeforeOpen: return "before-open";
        case PlantedFileFault::At::BeforeRead: return "before-read";
        case PlantedFileFault::At::BeforeKeep: return "before-keep";
        case PlantedFileFault::At::BeforeMove: return "before-move";
        case PlantedFileFault::At::Numbered: return "numbered";
        case PlantedFileFault::At::AfterMove: return "after-move";
        case PlantedFileFault::At::BeforeRemove: return "before-remove";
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
    void TearDown() override { app::clear_planted_file_faults(); }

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

    app::plant_file_fault({"history.json", fault.at, fault.error, fault.count, command.reads_before});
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
        // The page knows another program's lease by the text's end, which the program declares.
        if (fault.error == EAGAIN) {
            EXPECT_TRUE(reply.json.ends_with(std::string(app::kLeaseErrorCode) + "\"")) << reply.json;
        }
    }
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(folder_names(), names_before);

    // Once the disk answers again, nothing was lost.
    app::clear_planted_file_faults();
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
    app::plant_file_fault({"history.json", PlantedFileFault::At::Open, EMFILE, 100000, 0});
    const std::uint64_t slept_before = fake.clock.total_slept_ms();
    const Reply sent = call("submit");
    app::clear_planted_file_faults();
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(sent.json)["historyError"], failure_text({PlantedFileFault::At::Open, EMFILE}));
    // It gave up only once its wait was over, and said why.
    const auto waited = std::chrono::milliseconds(fake.clock.total_slept_ms() - slept_before);
    // Thirty seconds of the program's clock, give or take one pause between tries.
    EXPECT_GE(waited, std::chrono::milliseconds(29'900));
    EXPECT_LT(waited, std::chrono::milliseconds(30'200));
    EXPECT_NE(log().find("] history not saved: " + failure_text({PlantedFileFault::At::Open, EMFILE}) + "\n"),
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
    app::plant_file_fault({"history.json", PlantedFileFault::At::Write, ENOSPC, 1, 0});
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    // Ends with the code the done screen and the end's box read as a full disk.
    EXPECT_EQ(value_of(sent.json)["historyError"],
              std::string(std::strerror(ENOSPC)) + " " + std::string(app::kDiskFullErrorCode));
    EXPECT_FALSE(value_of(sent.json)["claimCode"].get<std::string>().empty());
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 1u);
    // Kept: no word of it.
    EXPECT_TRUE(value_of(call("submit").json)["historyError"].is_null());
}

// What the system refuses this user stays refused until the person changes a permission: the
// record does not wait for it, and says which file or folder, whether it was a read or a write,
// and where it is. (The tests run as root, whom nothing is refused: the refusals are planted.)
TEST_F(UploadFixture, ARefusedReadOrWriteOfTheRecordIsSaidAtOnceWithWhatAndWhere) {
    ASSERT_TRUE(call("submit").ok);
    const std::string folder = history_file().parent_path().string();
    const std::string denied = std::string(std::strerror(EACCES)) + " (os error 13)";
    struct Case {
        const char* name;
        PlantedFileFault fault;
        std::string said;
    };
    const Case cases[] = {
        {"read",
         {"history.json", PlantedFileFault::At::Open, EACCES, 100000, 0},
         "history.json could not be read: " + denied + "; the file is at " + history_file().string()},
        {"write",
         {"history.json", PlantedFileFault::At::Write, EACCES, 100000, 0},
         "history.json could not be written: the system does not let this user write there: " + denied +
             "; the folder is at " + folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t slept_before = fake.clock.total_slept_ms();
        app::plant_file_fault(c.fault);
        const Reply sent = call("submit");
        const Reply removed = call("history_remove", R"({"sessionId":"nobody"})");
        app::clear_planted_file_faults();
        ASSERT_TRUE(sent.ok) << sent.json;
        EXPECT_EQ(value_of(sent.json)["historyError"], c.said);
        EXPECT_LT(fake.clock.total_slept_ms() - slept_before, 1000u);
        EXPECT_EQ(log().find("the record waits"), std::string::npos) << log();
        EXPECT_EQ(value_of(removed.json), c.said);
    }
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 1u);
}

// A text that does not parse is judged not a history only once this program has seen the file
// stand unchanged for ten seconds by its own clock: whatever its wall clock says of the file's
// change time (set by another machine, or before a clock step), and only then.
TEST_F(UploadFixture, ATextThatDoesNotParseIsSetAsideOnlyOnceThisProgramHasSeenItStandStill) {
    const std::int64_t real_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The program's wall clock beside the file's change time (the machine's).
    const std::pair<const char*, std::int64_t> clocks[] = {{"the machine's", real_ms},
                                                           {"a minute behind", real_ms - 60'000},
                                                           {"a minute ahead", real_ms + 60'000},
                                                           {"two years behind", win::fake::FakeClock::kStartUnixMs}};
    const std::string half = "[\n  {\n    \"sessionId\": \"half-writ";
    const std::string not_yet = "\"history.json does not read as a history yet\"";
    for (const auto& [clock_name, wall_ms] : clocks) {
        SCOPED_TRACE(clock_name);
        fake.clock.set_unix_time_ms(wall_ms);
        std::filesystem::remove_all(history_file().parent_path());
        std::filesystem::create_directories(history_file().parent_path());
        std::ofstream(history_file(), std::ios::binary) << half;
        for (const char* name : {"history_list", "history_remove", "history_clear"}) {
            const Reply reply = std::string(name) == "history_clear" ? call(name, R"({"sessionIds":[]})")
                                                                     : call(name, R"({"sessionId":"nobody"})");
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.json, not_yet) << name;
        }
        // Nine and a half seconds after the first look: still not judged.
        fake.clock.advance_ms(9'500);
        EXPECT_EQ(call("history_list").json, not_yet);
        EXPECT_EQ(call("history_remove", R"({"sessionId":"nobody"})").json, not_yet);
        EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));
        // Ten and a half: not a history. The list says so (never an empty list) and keeps it; the
        // first change keeps it aside, once, and says under which name.
        fake.clock.advance_ms(1'000);
        const Reply listed = call("history_list");
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.json,
                  "\"history.json is not valid; it does not read as a list of sent reports and is kept as it "
                  "stands: nothing was deleted\"");
        EXPECT_EQ(call("history_remove", R"({"sessionId":"nobody"})").json, R"({"keptAs":"history.json.invalid.1"})");
        EXPECT_EQ(call("history_remove", R"({"sessionId":"nobody"})").json, "null");
        EXPECT_EQ(call("history_list").json, "[]");
        std::ifstream aside(history_file().string() + ".invalid.1", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), half);
        EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.2"));
    }
    EXPECT_EQ(log_lines(), std::vector<std::string>(4, "history file is not valid; kept it as history.json.invalid.1"));
}

// The wall clock stepping between two looks at a text that does not parse (the time set by hand or
// by the network) tells nothing of how long the file stood: only the monotonic clock does. An hour
// forward is not an hour of quiet, two hours back restart nothing, and a change seen a second ago
// was made moments ago whichever way the wall clock went.
struct WallStep {
    const char* name;
    std::int64_t wall_step_ms;
    std::uint64_t monotonic_ms;
    bool rewritten;     // the file changed between the looks
    const char* reply;  // the list's answer at the second look
};

void PrintTo(const WallStep& step, std::ostream* out) { *out << step.name; }

class WallClockStep : public UploadFixture, public ::testing::WithParamInterface<WallStep> {};

constexpr std::int64_t kHourMs = 3'600'000;
constexpr const char* kNotYet = "\"history.json does not read as a history yet\"";
constexpr const char* kChangedJustNow = "\"history.json was changed moments ago and does not read as a history yet\"";
constexpr const char* kJudged =
    "\"history.json is not valid; it does not read as a list of sent reports and is kept as it stands: nothing was "
    "deleted\"";

TEST_P(WallClockStep, OnlyTheMonotonicClockCountsTheQuiet) {
    const WallStep& c = GetParam();
    std::filesystem::create_directories(history_file().parent_path());
    const std::string half = "[\n  {\n    \"sessionId\": \"half-writ";
    std::ofstream(history_file(), std::ios::binary) << half;
    ASSERT_EQ(call("history_list").json, kNotYet);
    const std::int64_t wall_before = fake.clock.unix_time_ms();
    fake.clock.advance_ms(c.monotonic_ms);
    fake.clock.set_unix_time_ms(wall_before + c.wall_step_ms);
    if (c.rewritten) std::ofstream(history_file(), std::ios::binary | std::ios::app) << "ten";
    EXPECT_EQ(call("history_list").json, c.reply);
    const std::string aside = history_file().string() + ".invalid.1";
    if (std::string(c.reply) == kJudged) {
        // Judged: the first change keeps the file aside as it was.
        EXPECT_TRUE(call("history_remove", R"({"sessionId":"nobody"})").ok);
        std::ifstream kept(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), half);
        EXPECT_EQ(log_lines(),
                  std::vector<std::string>{"history file is not valid; kept it as history.json.invalid.1"});
    } else {
        EXPECT_EQ(call("history_remove", R"({"sessionId":"nobody"})").json, kNotYet);
        EXPECT_FALSE(std::filesystem::exists(aside));
        EXPECT_EQ(log_lines(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    BetweenTwoLooks, WallClockStep,
    ::testing::Values(WallStep{"HourAheadSecondLater", kHourMs, 1'000, false, kNotYet},
                      WallStep{"TwoHoursBackSecondLater", -2 * kHourMs, 1'000, false, kNotYet},
                      WallStep{"HourAheadRewritten", kHourMs, 1'000, true, kChangedJustNow},
                      WallStep{"TwoHoursBackRewritten", -2 * kHourMs, 1'000, true, kChangedJustNow},
                      WallStep{"TwoHoursBackTenAndAHalfSecondsLater", -2 * kHourMs, 10'500, false, kJudged}),
    [](const ::testing::TestParamInfo<WallStep>& info) { return std::string(info.param.name); });

// A file seen to change between two looks was changed moments ago, and its count starts again.
TEST_F(UploadFixture, AFileThatChangedSinceTheLastLookIsSaidToHaveChangedAndIsWaitedForAgain) {
    std::filesystem::create_directories(history_file().parent_path());
    std::ofstream(history_file(), std::ios::binary) << "[\n  {";
    EXPECT_EQ(call("history_list").json, "\"history.json does not read as a history yet\"");
    fake.clock.advance_ms(6'000);
    std::ofstream(history_file(), std::ios::binary | std::ios::app) << "\n    \"sessionId\"";
    EXPECT_EQ(call("history_list").json, "\"history.json was changed moments ago and does not read as a history yet\"");
    // Six seconds after the change, twelve after the first look: still waited for.
    fake.clock.advance_ms(6'000);
    EXPECT_EQ(call("history_list").json, "\"history.json does not read as a history yet\"");
    fake.clock.advance_ms(4'500);
    EXPECT_EQ(call("history_list").json,
              "\"history.json is not valid; it does not read as a list of sent reports and is kept as it stands: "
              "nothing was deleted\"");
}

// The second look before a file is set aside: a file rewritten between the two looks (another
// program finishing its write just then) is not set aside, and once whole it is read.
TEST_F(UploadFixture, AFileRewrittenJustBeforeItWouldBeSetAsideIsKept) {
    std::filesystem::create_directories(history_file().parent_path());
    std::ofstream(history_file(), std::ios::binary) << "[\n  {";
    EXPECT_FALSE(call("history_remove", R"({"sessionId":"nobody"})").ok);
    fake.clock.advance_ms(10'500);
    const std::string whole = app::write_history_text({});
    // The first read of the next command finds the old bytes; the second look, the file rewritten.
    app::plant_file_fault({"history.json", PlantedFileFault::At::BeforeOpen, 0, 1, 1,
                           [this, whole] { std::ofstream(history_file(), std::ios::binary) << whole; }});
    const Reply removed = call("history_remove", R"({"sessionId":"nobody"})");
    app::clear_planted_file_faults();
    EXPECT_EQ(removed.json, "\"history.json changed while it was read\"");
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));
    EXPECT_EQ(call("history_list").json, "[]");
    EXPECT_TRUE(call("history_remove", R"({"sessionId":"nobody"})").ok);
    EXPECT_FALSE(std::filesystem::exists(history_file().string() + ".invalid.1"));
}

// Another program rewriting the file while it is read, with a text that parses all the same: the
// bytes read may be the new text or pieces of both, never to be taken for the file as it was looked
// at. A failed read, and the next read finds the new history.
TEST_F(UploadFixture, AChangeDuringAReadIsAFailedReadEvenWhenWhatWasReadParses) {
    std::filesystem::create_directories(history_file().parent_path());
    std::ofstream(history_file(), std::ios::binary) << "[]";
    app::Entry e;
    e.session_id = "theirs";
    e.server = "https://server.invalid";
    e.upload_token = "t";
    e.claim_expires_at = "2099-01-01T00:00:00Z";
    const std::string theirs = app::write_history_text({e});
    app::plant_file_fault({"history.json", PlantedFileFault::At::BeforeRead, 0, 1, 0, [this, theirs] {
                               std::fstream f(history_file(), std::ios::binary | std::ios::in | std::ios::out);
                               f << theirs;
                           }});
    const Reply listed = call("history_list");
    app::clear_planted_file_faults();
    EXPECT_EQ(listed.json, "\"history.json changed while it was read\"");
    EXPECT_EQ(value_of(call("history_list").json).size(), 1u);
}

// Something in the list's place that does not read as a history (a link to a real history, a
// history grown past its bound, a folder, a pipe) is never shown as an empty list: the list and
// the refresh say what it is and that it is kept, and it stays as it is. A sent report's record
// then keeps it aside and says under which name, once.
TEST_F(UploadFixture, AFileThatIsNotAHistoryIsNeverListedAsEmptyAndTheRecordThatSetsItAsideSaysSo) {
    namespace fs = std::filesystem;
    const fs::path folder = history_file().parent_path();
    std::vector<app::Entry> records(2);
    records[0].session_id = "earlier-1";
    records[1].session_id = "earlier-2";
    for (app::Entry& e : records) {
        e.server = "https://server.invalid";
        e.sent_at = 1714557600000;
    }
    const std::string two = app::write_history_text(records);
    ASSERT_TRUE(app::read_history_text(two).ok());
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string what;
    };
    const Case cases[] = {
        {"a link to a real history",
         [&] {
             std::ofstream(data.path() / "real.json", std::ios::binary) << two;
             fs::create_symlink(data.path() / "real.json", history_file());
         },
         "is a link"},
        {"a valid history over 4 MiB",
         [&] {
             std::ofstream(history_file(), std::ios::binary)
                 << two.substr(0, two.size() - 1) << std::string(4 << 20, ' ') << "]";
         },
         "is too large"},
        {"a folder", [&] { fs::create_directories(history_file() / "inside"); }, "is a folder"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(history_file().c_str(), 0600), 0); }, "is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::remove(data.path() / "real.json");
        fs::create_directories(folder);
        c.make();
        const std::string said = "\"history.json " + c.what +
                                 "; it does not read as a list of sent reports and is kept as it stands: nothing was "
                                 "deleted\"";
        for (const char* name : {"history_list", "history_refresh"}) {
            const Reply reply = call(name);
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.json, said) << name;
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(history_file())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(history_file().string() + ".invalid.1")));

        const Reply sent = call("submit");
        ASSERT_TRUE(sent.ok) << sent.json;
        EXPECT_TRUE(value_of(sent.json)["historyError"].is_null()) << sent.json;
        EXPECT_EQ(value_of(sent.json)["historyKeptAs"], "history.json.invalid.1") << sent.json;
        EXPECT_TRUE(fs::exists(fs::symlink_status(history_file().string() + ".invalid.1")));
        EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 1u);
        // The next report finds a history: nothing more to tell.
        const Reply again = call("submit");
        EXPECT_TRUE(value_of(again.json)["historyKeptAs"].is_null()) << again.json;
        if (c.what == "is a link") {
            // The link's target was never touched.
            std::ifstream real(data.path() / "real.json", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}), two);
        }
    }
}

// Once the window is gone the program's end waits for a running send: its record keeps trying for
// as long as that wait, past its own thirty seconds, and when the end gives up, the send is told
// to the end with its claim code, since no screen is left to say it.
TEST_F(UploadFixture, WhileTheProgramEndsARecordTriesForAsLongAsTheEndWaits) {
    ASSERT_TRUE(call("submit").ok);
    app::plant_file_fault({"history.json", PlantedFileFault::At::Open, EMFILE, 1000000, 0});
    state->sends.begin_ending();
    const std::uint64_t slept_before = fake.clock.total_slept_ms();
    auto sent = std::async(std::launch::async, [this] { return call("submit"); });
    // The record is well past its own wait (the fake clock's sleeps pass at once) and still tries.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fake.clock.total_slept_ms() - slept_before < 60'000 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sent.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(state->sends.running(), 1);
    EXPECT_FALSE(state->sends.wait_until_none(std::chrono::milliseconds(10)));
    const Reply reply = sent.get();
    app::clear_planted_file_faults();
    ASSERT_TRUE(reply.ok) << reply.json;
    const std::string code = value_of(reply.json)["claimCode"].get<std::string>();
    const auto losses = state->sends.losses_to_tell();
    ASSERT_EQ(losses.size(), 1u);
    const std::string told = app::send_loss_line(losses[0]);
    EXPECT_TRUE(told.starts_with("a report sent after the window closed could not be kept")) << told;
    EXPECT_NE(told.find("keep its claim code " + code + " (session "), std::string::npos) << told;
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 1u);
}

}  // namespace
}  // namespace zorvan::testing
