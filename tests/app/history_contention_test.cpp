// The history beside other processes: another copy of the program holding the history's lock, a
// lock file that cannot be had, and another program rewriting history.json in place while it is
// read. Nothing is lost, nothing waits longer than a moment, and every answer says what happened.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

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
};

TEST_F(HistoryContention, AnotherCopyHoldingTheLockFailsEachCommandWithinMomentsAndLosesNothing) {
    const std::string before = seed(3);
    Child other = hold_the_lock();
    ASSERT_GT(other.pid, 0);
    const std::string in_use = "\"history.json is in use by another copy of the program\"";
    const std::string removal = R"({"sessionId":"session-1"})";
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
             {"history_list", "{}"}, {"history_remove", removal}, {"history_clear", "{}"}}) {
        const auto started = Clock::now();
        const Reply reply = call(name, args);
        const auto took = Clock::now() - started;
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_EQ(reply.json, in_use) << name;
        // About two seconds; the bound is loose for a slow, busy machine.
        EXPECT_GE(took, app::kFolderLockWait) << name;
        EXPECT_LT(took, std::chrono::seconds(20)) << name;
    }
    // A report sent meanwhile says its record was not kept.
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_EQ(value_of(sent.json)["historyError"], "history.json is in use by another copy of the program");
    EXPECT_EQ(file_bytes(), before);

    other.finish();
    EXPECT_EQ(value_of(call("history_list").json).size(), 3u);
    EXPECT_TRUE(call("history_remove", removal).ok);
    EXPECT_EQ(value_of(call("history_list").json).size(), 2u);
}

TEST_F(HistoryContention, ClearingWaitsForAnotherCopysSaveInsteadOfBeingUndoneByIt) {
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
        ::usleep(300 * 1000);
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
    EXPECT_TRUE(cleared.ok) << cleared.json;
    other.finish();
    // The clear came after the other copy's save, so nothing came back.
    EXPECT_FALSE(fs::exists(history_file()));
    EXPECT_EQ(call("history_list").json, "[]");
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
    const Reply sent = call("submit");
    ASSERT_TRUE(sent.ok) << sent.json;
    EXPECT_TRUE(value_of(sent.json)["historyError"].get<std::string>().starts_with("history.json.lock could not"));
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(value_of(call("history_list").json).size(), 2u);
}

TEST_F(HistoryContention, AFileRewrittenInPlaceWhileItIsReadIsNeverSetAside) {
    // Another program (a sync tool, an editor) rewriting history.json in place over and over:
    // truncate, then write the same records again.
    const std::string text = seed(30);
    const std::string file = history_file().string();
    Child rewriter = start_child([&](int ready, int told) {
        ::fcntl(told, F_SETFL, O_NONBLOCK);
        (void)::write(ready, "r", 1);
        char byte;
        while (::read(told, &byte, 1) < 0 && errno == EAGAIN) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) continue;
            for (std::size_t at = 0; at < text.size(); at += 512) {
                (void)::write(fd, text.data() + at, std::min<std::size_t>(512, text.size() - at));
            }
            ::close(fd);
        }
        return 0;
    });
    ASSERT_GT(rewriter.pid, 0);
    int changed = 0;
    for (int i = 0; i < 60; ++i) {
        const Reply reply = call("history_remove", R"({"sessionId":"nobody"})");
        if (reply.ok) continue;
        EXPECT_EQ(reply.json, "\"history.json changed while it was read\"");
        ++changed;
    }
    rewriter.finish();
    for (const auto& name : names()) EXPECT_EQ(name.find(".invalid"), std::string::npos) << name;
    EXPECT_EQ(file_bytes(), text);
    // The fault this guards against shows only when a read meets the rewrite; say how often it did.
    std::printf("reads that met a rewrite: %d of 60\n", changed);
}

}  // namespace
}  // namespace zorvan::testing
