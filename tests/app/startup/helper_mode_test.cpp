/*
 * These tests cover the helper mode's pipe-name rule, its exact command-line switch and the exit
 * codes of run_helper_mode. RecordingPipe implements HelperPipe so that each write's result can be
 * scripted. It also records the name it was opened with, the bytes it received and whether it was
 * closed.
 */
#include "app/startup/helper_mode.hpp"

#include <gtest/gtest.h>

namespace za = zorvan::app;

namespace {
const std::string kPrefix = "\\\\.\\pipe\\zorvan-drive-health-";

// Each write takes the next scripted result, or Ok once the script is empty. A non-Ok result
// writes nothing. An Ok result accepts at most `chunk` bytes, so chunk 3 forces several writes and
// chunk 0 gives an Ok write of nothing.
struct RecordingPipe : za::HelperPipe {
    bool open_ok = true;
    std::vector<WriteResult> script;  // results of successive writes; Ok writes at most `chunk`
    std::size_t chunk = 1000;
    std::string received;
    std::string opened;
    bool closed = false;

    bool open(const std::string& name) override {
        opened = name;
        return open_ok;
    }
    WriteResult write(std::span<const std::uint8_t> bytes, std::size_t* written) override {
        WriteResult r = WriteResult::Ok;
        if (!script.empty()) {
            r = script.front();
            script.erase(script.begin());
        }
        *written = 0;
        if (r != WriteResult::Ok) return r;
        const std::size_t n = std::min(chunk, bytes.size());
        received.append(reinterpret_cast<const char*>(bytes.data()), n);
        *written = n;
        return r;
    }
    void close() override { closed = true; }
};

}  // namespace

// Valid names run from one to 64 characters after the exact prefix, e.g. "123-abc-DEF". The prefix
// alone, 65 characters, underscore, dot, space, non-ASCII bytes, a differently cased prefix and
// the empty string all fail.
TEST(HelperMode, PipeNameRule) {
    const std::pair<std::string, bool> cases[] = {
        {kPrefix, false},
        {kPrefix + "a", true},
        {kPrefix + std::string(64, 'a'), true},
        {kPrefix + std::string(65, 'a'), false},
        {kPrefix + "123-abc-DEF", true},
        {kPrefix + "a_b", false},
        {kPrefix + "a.b", false},
        {kPrefix + "a b", false},
        {kPrefix + "\xD8\xA7", false},
        {"\\\\.\\PIPE\\zorvan-drive-health-abc", false},
        {"", false},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(za::is_valid_pipe_name(name), ok) << name;
}

// Only an exact, case-sensitive match as the second argument counts; the switch in a later
// position does not.
TEST(HelperMode, SwitchMustMatchExactly) {
    EXPECT_TRUE(za::is_helper_mode({"zorvan", "--read-drive-health"}));
    EXPECT_FALSE(za::is_helper_mode({"zorvan", "--READ-drive-health"}));
    EXPECT_FALSE(za::is_helper_mode({"zorvan", "--read-drive-health "}));
    EXPECT_FALSE(za::is_helper_mode({"zorvan", "x--read-drive-health"}));
    EXPECT_FALSE(za::is_helper_mode({"zorvan"}));
    EXPECT_FALSE(za::is_helper_mode({"zorvan", "--automation", "--read-drive-health"}));
}

// Exit code 2 is a missing or invalid pipe name and 3 is a document that could not be produced,
// both before any open. Code 4 is a failed open or write, and 0 means everything was written. The
// extra fourth argument in `good` does not prevent success.
TEST(HelperMode, ExitCodesFollowHowFarItGot) {
    const std::vector<std::string> good{"zorvan", "--read-drive-health", kPrefix + "42-0123456789abcdef", "extra"};
    const auto document = [] { return std::optional<std::string>(R"({"drives":[]})"); };
    {
        RecordingPipe pipe;
        EXPECT_EQ(za::run_helper_mode({"zorvan", "--read-drive-health"}, document, pipe), 2);
        EXPECT_EQ(za::run_helper_mode({"zorvan", "--read-drive-health", kPrefix}, document, pipe), 2);
        EXPECT_TRUE(pipe.opened.empty());
    }
    {
        RecordingPipe pipe;
        EXPECT_EQ(za::run_helper_mode(
                      good, [] { return std::optional<std::string>(); }, pipe),
                  3);
        EXPECT_TRUE(pipe.opened.empty());
    }
    {
        RecordingPipe pipe;
        pipe.open_ok = false;
        EXPECT_EQ(za::run_helper_mode(good, document, pipe), 4);
    }
    {
        // The 13-byte document gets a 3-byte Ok write, then an interrupted one, then further
        // 3-byte Ok writes until all 13 bytes have arrived.
        RecordingPipe pipe;  // short and interrupted writes are continued until all is written
        pipe.chunk = 3;
        pipe.script = {za::HelperPipe::WriteResult::Ok, za::HelperPipe::WriteResult::Interrupted};
        EXPECT_EQ(za::run_helper_mode(good, document, pipe), 0);
        EXPECT_EQ(pipe.received, R"({"drives":[]})");
        EXPECT_EQ(pipe.opened, good[2]);
        EXPECT_TRUE(pipe.closed);
    }
    {
        RecordingPipe pipe;  // a write of zero bytes is a failure, and the handle is closed
        pipe.chunk = 0;
        EXPECT_EQ(za::run_helper_mode(good, document, pipe), 4);
        EXPECT_TRUE(pipe.closed);
    }
    {
        // A scripted Failed result on the first write also ends with 4.
        RecordingPipe pipe;
        pipe.script = {za::HelperPipe::WriteResult::Failed};
        EXPECT_EQ(za::run_helper_mode(good, document, pipe), 4);
    }
}
