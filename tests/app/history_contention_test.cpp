// The history beside other processes: another copy of the program holding the history's lock, a
// lock file that cannot be had, and another program rewriting history.json in place while it is
// read, with or without pauses mid-write. Nothing is lost, nothing set aside that was a history,
// the window's thread never waits longer than a moment, a sent report's record waits for the
// history instead of being dropped, and every answer says what happened.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/history/history_file.hpp"
#include "app/history/history_store.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Another process: started by fork, it does its part and then waits to be told to end.
struct Child {
    pid_t pid = -1;
    int tell = -1;  // a byte written here (or the pipe closed) lets the child end

    void finish() {
        if (pid <= 0) return;
        if (tell >= 0) ::close(tell);
        tell = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Child() { finish(); }
};

// Forks a child that runs `body` (given the read end it waits on) and waits until it says it is
// ready. The child uses plain system calls only: the test process has threads.
template <class Body>
Child start_child(Body body) {
    int ready[2];
    int told[2];
    if (::pipe(ready) != 0 || ::pipe(told) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        ::close(ready[0]);
        ::close(told[1]);
        ::_exit(body(ready[1], told[0]));
    }
    ::close(ready[1]);
    ::close(told[0]);
    char byte = 0;
    (void)::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return Child{pid, told[1]};
}

class HistoryContention : public UploadFixture {
protected:
    fs::path folder() const { return history_file().parent_path(); }

    std::string file_bytes() const {
        std::ifstream in(history_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static app::Entry record(int i) {
        app::Entry e;
        e.session_id = "session-" + std::to_string(i);
        e.server = "https://server.invalid";
        e.upload_token = "secret-token";
        e.sent_at = 1714557600000 + i;
        e.claim_code = "K7M2Q" + std::to_string(i);
        e.claim_expires_at = "2099-01-01T00:00:00Z";
        return e;
    }

    // A history of `count` records, written as the program writes it.
    std::string seed(int count) {
        std::vector<app::Entry> entries;
        for (int i = 0; i < count; ++i) entries.push_back(record(i));
        EXPECT_TRUE(app::save_history(history_file(), entries, {}).ok());
        return file_bytes();
    }

    // Another copy of the program in the middle of its own change: it holds the lock until told.
    Child hold_the_lock() {
        const std::string lock = (folder() / "history.json.lock").string();
        return start_child([lock](int ready, int told) {
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
            (void)::write(ready, "r", 1);
            char byte;
            (void)::read(told, &byte, 1);
            return 0;
        });
    }

    // The answers a read of a file another program is writing may give, besides the history.
    static bool is_read_failure(const std::string& json) {
        return json == "\"history.json changed while it was read\"" ||
               json == "\"history.json was changed moments ago and does not read as a history yet\"" ||
               json == "\"history.json does not read as a history yet\"" ||
               json == "\"history.json could not be read whole\"";
    }

    void expect_nothing_set_aside() {
        for (const auto& name : names()) EXPECT_EQ(name.find(".invalid"), std::string::npos) << name;
    }
};

const std::string kInUse =
    "history.json is locked by another process (another copy of the program, or another program holding "
    "history.json.lock)";

template <class Body>
std::chrono::milliseconds timed(Body body) {
    const auto started = Clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

// A window command waits a tenth of a second at most; a task waits seconds (kTaskLockWait). The
// quickest of three runs shows the command's own wait, however long a busy machine holds up any
// one run, and stays under a moment; each run stays under kStuck, which only a command stuck
// behind the lock (for the record's 30 s, or until the holder lets go) reaches.
constexpr std::chrono::milliseconds kAMoment{1000};
constexpr std::chrono::seconds kStuck{10};

template <class Body>
std::chrono::milliseconds quickest_of_three(Body body) {
    auto quickest = std::chrono::milliseconds::max();
    for (int i = 0; i < 3; ++i) {
        const auto took = timed(body);
        EXPECT_LT(took, kStuck);
        quickest = std::min(quickest, took);
    }
    return quickest;
}

// Tells when a file of a folder is opened, by any process or thread, after the watch was set.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether `name` is opened within `wait`.
    bool opened(const std::string& name, std::chrono::milliseconds wait) const {
        const auto until = Clock::now() + wait;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (fd_ < 0 || left <= 0) return false;
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
            const ssize_t n = ::read(fd_, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && name == event->name) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

TEST_F(HistoryContention, AnotherCopyHoldingTheLockNeverHoldsTheWindowAndLosesNothing) {
    const std::string before = seed(3);
    Child other = hold_the_lock();
    ASSERT_GT(other.pid, 0);
    // The list is read as it stands, without waiting: a save is an atomic rename.
    const auto list_took = quickest_of_three([&] {
        const Reply listed = call("history_list");
        EXPECT_TRUE(listed.ok) << listed.json;
        EXPECT_EQ(value_of(listed.json).size(), 3u);
    });
    EXPECT_LT(list_took, kAMoment);
    // Each change fails after a tenth of a second with the lock's text.
    const std::string removal = R"({"sessionId":"session-1"})";
    for (const auto& change : std::vector<std::pair<std::string, std::string>>{
             {"history_remove", removal}, {"history_clear", "{}"}, {"history_clear", R"({"sessionIds":[]})"}}) {
        const std::string& name = change.first;
        const auto quickest = quickest_of_three([&] {
            const Reply reply = call(name, change.second);
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.json, "\"" + kInUse + "\"") << name;
        });
        EXPECT_GE(quickest, std::chrono::milliseconds(95)) << name;
        EXPECT_LT(quickest, kAMoment) << name;
    }
    // A report sent meanwhile waits for the history as long as its send may take (the fake
    // clock's sleeps pass at once), then says its record was not kept.
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(sent.json)["historyError"], kInUse);
    EXPECT_EQ(file_bytes(), before);

    other.finish();
    EXPECT_EQ(value_of(call("history_list").json).size(), 3u);
    EXPECT_TRUE(call("history_remove", removal).ok);
    EXPECT_EQ(value_of(call("history_list").json).size(), 2u);
}

TEST_F(HistoryContention, TheWindowWaitsForThisProgramsOwnChangesOnlyAMomentToo) {
    seed(3);
    // A task of this program in the middle of a change that takes long (a slow disk, or itself
    // waiting for another copy). It lets go when told, or after a minute at the latest (longer than
    // a slow, busy machine needs for the commands below), so that a command that waited for it fails
    // this test instead of hanging it.
    std::promise<void> holding;
    std::promise<void> release;
    std::thread task([&] {
        auto lock = app::lock_history();
        holding.set_value();
        release.get_future().wait_for(std::chrono::seconds(60));
    });
    holding.get_future().wait();
    const auto list_took = quickest_of_three([&] {
        const Reply listed = call("history_list");
        EXPECT_TRUE(listed.ok) << listed.json;
        EXPECT_EQ(value_of(listed.json).size(), 3u);
    });
    // The window's wait is a tenth of a second (a wait of 10 ms could not pass).
    const auto quickest = quickest_of_three([&] {
        const Reply removed = call("history_remove", R"({"sessionId":"session-1"})");
        // Another thread of this program, not another copy: busy for a moment.
        EXPECT_EQ(removed.json, "\"history.json is busy with another change; try again in a moment\"");
    });
    release.set_value();
    task.join();
    EXPECT_LT(list_took, kAMoment);
    EXPECT_GE(quickest, std::chrono::milliseconds(95));
    EXPECT_LT(quickest, kAMoment);
    EXPECT_TRUE(call("history_remove", R"({"sessionId":"session-1"})").ok);
}

// A change of this program that is itself waiting for another copy's lock (a status applied by a
// task) holds this program's own lock meanwhile: what the window waits behind is the other copy.
TEST_F(HistoryContention, BehindThisProgramsOwnChangeWaitingForAnotherCopyTheWindowBlamesTheOtherCopy) {
    seed(3);
    Child other = hold_the_lock();
    ASSERT_GT(other.pid, 0);
    // The task opens the lock file once it holds this program's lock and waits for the other
    // copy's. It waits longer than a slow, busy machine needs for the window's command, and has
    // the lock once the other copy lets go.
    const OpenWatch watch(folder());
    std::thread task([&] {
        auto lock = app::lock_history_for(history_file(), std::chrono::seconds(60), app::FolderUse::Create);
        EXPECT_TRUE(lock.ok()) << lock.error().error.describe();
    });
    EXPECT_TRUE(watch.opened("history.json.lock", std::chrono::seconds(60))) << "the task never waited for the lock";
    const Reply removed = call("history_remove", R"({"sessionId":"session-1"})");
    other.finish();
    task.join();
    EXPECT_EQ(removed.json, "\"" + kInUse + "\"");
}

TEST_F(HistoryContention, ASentReportsRecordWaitsForAnotherCopyToLetGo) {
    fake.clock.follow_real_time();
    seed(2);
    // The other copy holds the lock until the record has found it held and said that it waits,
    // and then for longer than any step of the window may wait.
    Child other = hold_the_lock();
    ASSERT_GT(other.pid, 0);
    std::thread letting_go([&] {
        const auto until = Clock::now() + std::chrono::seconds(60);  // as long as a slow, busy machine needs
        while (log().find("the record waits") == std::string::npos && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        (void)::write(other.tell, "g", 1);
    });
    const Reply sent = call("submit");
    letting_go.join();
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_TRUE(value_of(sent.json)["historyError"].is_null()) << sent.json;
    const auto kept = app::load_history(history_file(), fake.clock);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].claim_code, value_of(sent.json)["claimCode"].get<std::string>());
    EXPECT_NE(log().find("history busy (" + kInUse + "); the record waits"), std::string::npos) << log();
}

TEST_F(HistoryContention, AClearNeverRunsWhileAnotherCopyIsMidSaveAndTheSaveIsKept) {
    seed(3);
    // The other copy has loaded the history and is about to save it with a record added.
    std::vector<app::Entry> theirs;
    for (int i = 0; i < 4; ++i) theirs.push_back(record(i));
    const std::string their_text = app::write_history_text(theirs);
    const std::string file = history_file().string();
    const std::string lock = (folder() / "history.json.lock").string();
    Child other = start_child([&](int ready, int) {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
        (void)::write(ready, "r", 1);
        ::usleep(500 * 1000);
        const std::string temporary = file + ".other.tmp";
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::write(out, their_text.data(), their_text.size()) != static_cast<ssize_t>(their_text.size()))
            return 1;
        ::close(out);
        if (::rename(temporary.c_str(), file.c_str()) != 0) return 1;
        ::close(fd);  // the lock goes with it
        return 0;
    });
    ASSERT_GT(other.pid, 0);
    const Reply cleared = call("history_clear");
    EXPECT_EQ(cleared.json, "\"" + kInUse + "\"");
    other.finish();
    // The other copy's save is whole; the clear, asked again, deletes it.
    EXPECT_EQ(file_bytes(), their_text);
    EXPECT_TRUE(call("history_clear").ok);
    EXPECT_FALSE(fs::exists(history_file()));
}

TEST_F(HistoryContention, ALockFileThatCannotBeHadStopsEveryChangeAndTheListStillReads) {
    const std::string before = seed(2);
    fs::remove(folder() / "history.json.lock");
    fs::create_directory(folder() / "history.json.lock");
    const std::string refused_start = "\"history.json.lock could not be opened: ";
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
             {"history_remove", R"({"sessionId":"session-0"})"}, {"history_clear", "{}"}}) {
        const Reply reply = call(name, args);
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_TRUE(reply.json.starts_with(refused_start)) << name << ": " << reply.json;
    }
    // Not a busy history: the record gives up at once.
    const std::uint64_t slept = fake.clock.total_slept_ms();
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_TRUE(value_of(sent.json)["historyError"].get<std::string>().starts_with("history.json.lock could not"));
    EXPECT_EQ(fake.clock.total_slept_ms(), slept);
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(value_of(call("history_list").json).size(), 2u);
}

// Another program (a sync tool, an editor) rewriting history.json in place over and over:
// truncate, then write the same records again, pausing `pause` after the first half and again
// after the whole.
Child start_rewriter(const std::string& file, const std::string& text, std::chrono::milliseconds pause) {
    const auto pause_us = static_cast<useconds_t>(std::chrono::microseconds(pause).count());
    return start_child([file, text, pause_us](int ready, int told) {
        ::fcntl(told, F_SETFL, O_NONBLOCK);
        (void)::write(ready, "r", 1);
        char byte;
        while (::read(told, &byte, 1) < 0 && errno == EAGAIN) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) continue;
            const std::size_t half = text.size() / 2;
            for (std::size_t at = 0; at < text.size(); at += 512) {
                if (pause_us > 0 && at <= half && half < at + 512) ::usleep(pause_us);
                (void)::write(fd, text.data() + at, std::min<std::size_t>(512, text.size() - at));
            }
            ::close(fd);
            if (pause_us > 0) ::usleep(pause_us);
        }
        return 0;
    });
}

TEST_F(HistoryContention, AFileRewrittenInPlaceWithNoPauseIsNeverSetAside) {
    fake.clock.follow_real_time();
    const std::string text = seed(30);
    Child rewriter = start_rewriter(history_file().string(), text, {});
    ASSERT_GT(rewriter.pid, 0);
    int failed = 0;
    for (int i = 0; i < 60; ++i) {
        const Reply reply = call("history_remove", R"({"sessionId":"nobody"})");
        if (reply.ok) continue;
        EXPECT_TRUE(is_read_failure(reply.json)) << reply.json;
        ++failed;
    }
    rewriter.finish();
    expect_nothing_set_aside();
    EXPECT_EQ(file_bytes(), text);
    // The fault this guards against shows only when a read meets the rewrite; say how often it did.
    std::printf("reads that met a rewrite: %d of 60\n", failed);
}

// Another program writing history.json in place once: truncate, half the text, a pause of
// `pause_s` seconds (ready once the half is written), the rest.
Child write_pausing_once(const std::string& file, const std::string& text, unsigned pause_s) {
    return start_child([file, text, pause_s](int ready, int) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return 1;
        const std::size_t half = text.size() / 2;
        (void)::write(fd, text.data(), half);
        (void)::write(ready, "r", 1);
        ::sleep(pause_s);
        (void)::write(fd, text.data() + half, text.size() - half);
        ::close(fd);
        return 0;
    });
}

class PausingWriter : public HistoryContention, public ::testing::WithParamInterface<int> {};

TEST_P(PausingWriter, AFileStillBeingWrittenIsAFailedReadForEveryCommandNeverAnEmptyHistory) {
    // The program's clock is the machine's, as the files' change times are.
    fake.clock.follow_real_time();
    const std::string text = seed(10);
    const auto pause = std::chrono::milliseconds(GetParam());
    Child writer = start_rewriter(history_file().string(), text, pause);
    ASSERT_GT(writer.pid, 0);
    // Looks at the file for a few of the writer's rounds.
    const auto until = Clock::now() + std::max(pause * 4, std::chrono::milliseconds(1500));
    int failed = 0;
    int answered = 0;
    while (Clock::now() < until) {
        const Reply listed = call("history_list");
        if (listed.ok) {
            EXPECT_EQ(value_of(listed.json).size(), 10u);
        } else {
            EXPECT_TRUE(is_read_failure(listed.json)) << listed.json;
            ++failed;
        }
        const Reply removed = call("history_remove", R"({"sessionId":"nobody"})");
        if (!removed.ok) {
            EXPECT_TRUE(is_read_failure(removed.json) || removed.json == "\"" + kInUse + "\"") << removed.json;
            ++failed;
        }
        answered += 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    writer.finish();
    expect_nothing_set_aside();
    // Whatever the last round left, a removal saved the ten records or the writer wrote them.
    EXPECT_EQ(app::read_history_text(file_bytes()).value().size(), 10u);
    // Between its rounds the file stands whole, and is read as the history it is.
    EXPECT_LT(failed, answered);
    std::printf("answers that met the writer: %d of %d\n", failed, answered);
}

INSTANTIATE_TEST_SUITE_P(HistoryContention, PausingWriter, ::testing::Values(100, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST_F(HistoryContention, AReportSentWhileAnotherProgramPausesMidWriteIsRecordedOnceTheFileIsWhole) {
    fake.clock.follow_real_time();
    const std::string text = seed(10);
    const std::string file = history_file().string();
    // One round: truncate, half the records, a pause of a second, the rest.
    Child writer = write_pausing_once(file, text, 1);
    ASSERT_GT(writer.pid, 0);
    const Reply sent = call("submit");
    writer.finish();
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_TRUE(value_of(sent.json)["historyError"].is_null()) << sent.json;
    const auto kept = app::load_history(history_file(), fake.clock);
    ASSERT_EQ(kept.size(), 11u);
    EXPECT_EQ(kept[0].claim_code, value_of(sent.json)["claimCode"].get<std::string>());
    expect_nothing_set_aside();
}

// The program's clock a minute off the file's change times (another machine's clock, or a clock
// set wrong): a file another program is writing is still never judged by a look at it. During a
// writer's three-second pause every list, removal and clear is a failed read, nothing is set
// aside or deleted, and a report sent meanwhile is recorded with the ten once the file is whole.
class WrongClock : public HistoryContention, public ::testing::WithParamInterface<int> {};

TEST_P(WrongClock, AFileBeingWrittenIsNeverJudgedByItsChangeTime) {
    fake.clock.follow_real_time(GetParam());
    const std::string text = seed(10);
    const std::string file = history_file().string();
    Child writer = write_pausing_once(file, text, 3);
    ASSERT_GT(writer.pid, 0);
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
             {"history_list", "{}"},
             {"history_remove", R"({"sessionId":"nobody"})"},
             {"history_clear", R"({"sessionIds":["session-0","session-1"]})"},
             {"history_clear", "{}"}}) {
        const Reply reply = call(name, args);
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_TRUE(is_read_failure(reply.json)) << name << ": " << reply.json;
    }
    const Reply sent = call("submit");
    writer.finish();
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_TRUE(value_of(sent.json)["historyError"].is_null()) << sent.json;
    EXPECT_EQ(app::load_history(history_file(), fake.clock).size(), 11u);
    expect_nothing_set_aside();
}

INSTANTIATE_TEST_SUITE_P(HistoryContention, WrongClock, ::testing::Values(-60'000, 60'000), [](const auto& info) {
    return info.param < 0 ? std::string("Behind") : std::string("Ahead");
});

}  // namespace
}  // namespace zorvan::testing
