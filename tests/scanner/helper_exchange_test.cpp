// The helper exchange on the scripted pipe: every outcome of the exchange, with the cancel of
// a pending connection exactly when one was pending, and no handle left open.
#include "scanner/admin/helper_exchange.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/admin/pipe_name.hpp"

namespace zs = zorvan::scanner;
namespace win = zorvan::win;
using win::fake::FakeHelperScript;
using win::fake::FakePipeRead;
using Behaviour = FakeHelperScript::Behaviour;

namespace {

// Copies the characters as bytes, with no terminator, for scripted pipe reads.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// One drive in the helper's reply format, its bus written in lower case as the parser accepts it.
const std::string kOneDrive =
    R"({"drives":[{"drive":1,"serial":"NV-1","bus":"nvme","smart":{"temperatureC":40},"raw":[1,2,3]}]})";
const std::string kNoDrive = R"({"drives":[]})";

// The outcome as one line: "drives 1", "declined" or the failure text.
// The exchange on the fake platform (which hands out its groups as a fresh bundle each time).
zs::HelperOutcome exchange(win::fake::FakePlatform& m, win::Handle owner = 0) {
    // Each call takes a fresh platform bundle from the fake and runs one whole exchange on it.
    win::Platform p = m.platform();
    return zs::read_drive_health_elevated(p, owner);
}

std::string describe(const zs::HelperOutcome& outcome) {
    if (const auto* d = std::get_if<zs::HelperDrives>(&outcome)) return "drives " + std::to_string(d->drives.size());
    if (std::holds_alternative<zs::HelperDeclined>(outcome)) return "declined";
    return std::get<zs::HelperFailed>(outcome).text;
}

FakeHelperScript answers(std::vector<FakePipeRead> reads) {
    FakeHelperScript s;
    s.reads = std::move(reads);
    return s;
}

// cancels is also the expected number of waits for a cancelled result, since each cancel must be
// followed by exactly one such wait.
struct Scenario {
    const char* name;
    FakeHelperScript script;
    std::string outcome;      // whole text, or its start when `prefix`
    std::size_t cancels = 0;  // cancel calls: one exactly when a pending connection was given up
    bool prefix = false;
};

std::vector<Scenario> scenarios() {
    std::vector<Scenario> out;
    const auto add = [&out](const char* name, FakeHelperScript s, std::string outcome, std::size_t cancels = 0,
                            bool prefix = false) {
        out.push_back({name, std::move(s), std::move(outcome), cancels, prefix});
    };

    add("answers one drive", answers({{bytes(kOneDrive)}}), "drives 1");
    add("answers the empty list", answers({{bytes(kNoDrive)}}), "drives 0");
    {
        // The reply is split after 20 bytes across two reads, so the exchange must join the pieces
        // before parsing.
        auto s = answers({{bytes(kOneDrive.substr(0, 20))}, {bytes(kOneDrive.substr(20)), false}});
        add("answers in pieces, some finished at once", s, "drives 1");
    }
    {
        auto s = answers({{bytes(kNoDrive)}});
        // A nonzero exit code is ignored once the reply parses.
        s.exit_code = 3;
        add("a readable reply whatever the exit code", s, "drives 0");
    }
    {
        FakeHelperScript s;
        s.shell_execute_error = win::kErrorCancelled;
        // Declining gives up the pending connection, hence one cancel; with a client already
        // connected there is none to cancel.
        add("declined", s, "declined", 1);
    }
    {
        FakeHelperScript s;
        s.shell_execute_error = win::kErrorCancelled;
        s.already_connected = true;
        add("declined after another client connected", s, "declined", 0);
    }
    {
        FakeHelperScript s;
        s.shell_execute_error = win::kErrorFileNotFound;
        // Failure texts carry the numeric Win32 code.
        add("start failure", s, "start helper: Win32 error 2", 1);
    }
    {
        FakeHelperScript s;
        s.gives_process = false;
        add("started without a process handle", s, "start helper: no process handle", 1);
    }
    {
        FakeHelperScript s;
        s.gives_process = false;
        s.already_connected = true;
        add("no process handle when already connected", s, "start helper: no process handle", 0);
    }
    {
        auto s = answers({{bytes(kOneDrive)}});
        s.already_connected = true;
        add("already connected", s, "drives 1", 0);
    }
    {
        FakeHelperScript s;
        s.connect_error = win::kErrorNoData;
        // The connect call fails at once, so nothing is pending and nothing is cancelled.
        add("connect error", s, "pipe connect: Win32 error 232", 0);
    }
    {
        FakeHelperScript s;
        s.behaviour = Behaviour::NeverConnects;
        // The connection never comes, so the wait runs out and the pending connect is cancelled.
        add("timeout", s, "helper timed out", 1);
    }
    {
        FakeHelperScript s;
        s.behaviour = Behaviour::ExitsWithoutConnecting;
        s.exit_code = 2;
        add("helper exited with code 2", s, "helper exited without answering (code 2)", 1);
    }
    {
        auto s = answers({{bytes(kOneDrive)}});
        s.behaviour = Behaviour::ConnectsAndEnds;
        // The helper connects, writes and ends before the exchange waits, and the written reply is
        // still read.
        add("connected, wrote and ended before the wait: the reply is read", s, "drives 1", 0);
    }
    {
        auto s = answers({{bytes(kOneDrive)}});
        s.client_pid = 777;
        // A client whose process id differs from the helper's is rejected even though its reply is
        // readable.
        add("wrong client", s, "pipe client is not the helper", 0);
    }
    {
        FakeHelperScript s;
        s.create_pipe_error = win::kErrorAccessDenied;
        // These failures happen before the helper is started, so there is no pending connection
        // and no cancel.
        add("pipe taken", s, "create pipe: Win32 error 5");
    }
    {
        FakeHelperScript s;
        s.create_event_error = win::kErrorNotEnoughMemory;
        add("no event", s, "create event: Win32 error 8");
    }
    {
        FakeHelperScript s;
        s.listen_error = win::kErrorInvalidHandle;
        add("cannot listen", s, "listen on pipe: Win32 error 6");
    }
    {
        FakePipeRead r;
        r.error = win::kErrorInvalidHandle;
        // The second read is refused after the first piece arrived, and the error ends the
        // exchange without parsing.
        add("read refused", answers({{bytes("{")}, r}), "read pipe: Win32 error 6");
    }
    {
        FakePipeRead r;
        r.result_error = win::kErrorGenFailure;
        add("read finished with an error", answers({r}), "read pipe: Win32 error 31");
    }
    {
        FakePipeRead r;
        r.result_error = win::kErrorBrokenPipe;
        // A broken pipe reported on a finished read after a whole document ends the reply
        // normally.
        add("broken pipe on a finished read ends the reply", answers({{bytes(kNoDrive)}, r}), "drives 0");
    }
    {
        FakePipeRead r;
        r.stalls = true;
        // A read that never finishes is cancelled once its wait runs out.
        add("helper stopped answering", answers({{bytes("{")}, r}), "helper stopped answering", 1);
    }
    {
        // kNoDrive padded with spaces to exactly kHelperReplyLimit bytes still parses; a single
        // extra space is refused before parsing.
        const std::string whole = kNoDrive + std::string(zs::kHelperReplyLimit - kNoDrive.size(), ' ');
        add("a reply of exactly 1 MiB", answers({{bytes(whole)}}), "drives 0");
        add("one byte more", answers({{bytes(whole + " ")}}), "helper reply too large");
    }
    {
        add("broken pipe mid-document", answers({{bytes(kOneDrive.substr(0, 30))}}),
            "helper reply unreadable (exit code 0): ", 0, true);
        auto s = answers({{bytes(R"({"drives":[{"drive":0,"bus":"NVMe","smart":{},"raw":[]}]})")}});
        s.exit_code = 9;
        // The bus has the wrong case, so the parser's message, together with the exit code,
        // becomes the failure text.
        add("a document with a fault", s,
            "helper reply unreadable (exit code 9): unknown variant `NVMe`, expected one of `nvme`, `sata`, `usb`, "
            "`other` at line 1 column 34");
    }
    return out;
}

}  // namespace

TEST(HelperExchange, EveryScenarioEndsWithItsOutcomeAndNoOpenHandle) {
    for (const auto& sc : scenarios()) {
        win::fake::FakePlatform m;
        m.pipes.script(sc.script);
        const auto outcome = exchange(m);
        if (sc.prefix) {
            // rfind with start 0 returns 0 only when the text begins with the expected prefix.
            EXPECT_EQ(describe(outcome).rfind(sc.outcome, 0), 0u) << sc.name << ": " << describe(outcome);
        } else {
            EXPECT_EQ(describe(outcome), sc.outcome) << sc.name;
        }
        EXPECT_EQ(m.pipes.cancel_count(), sc.cancels) << sc.name;
        EXPECT_EQ(m.pipes.waiting_result_count(), sc.cancels) << sc.name << ": a wait only after a cancel";
        EXPECT_EQ(m.open_handles(), "") << sc.name;
    }
}

TEST(HelperExchange, RecordsOfTheHelpersDocument) {
    win::fake::FakePlatform m;
    m.pipes.script(answers({{bytes(kOneDrive)}}));
    const auto outcome = exchange(m);
    const auto* d = std::get_if<zs::HelperDrives>(&outcome);
    ASSERT_NE(d, nullptr) << describe(outcome);
    ASSERT_EQ(d->drives.size(), 1u);
    EXPECT_EQ(d->drives[0].drive, 1u);
    EXPECT_EQ(d->drives[0].serial, "NV-1");
    EXPECT_EQ(d->drives[0].bus, zs::DriveBus::Nvme);
    EXPECT_EQ(d->drives[0].smart.temperature_c, 40);
    EXPECT_EQ(d->drives[0].raw, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(HelperExchange, PipeAndStartUseTheFixedValues) {
    win::fake::FakePlatform m;
    m.processes.pid = 4321;
    m.pipes.script(answers({{bytes(kNoDrive)}}));
    (void)exchange(m, 0x5150);
    m.pipes.script(answers({{bytes(kNoDrive)}}));
    (void)exchange(m);

    const auto pipes = m.pipes.pipes_created();
    ASSERT_EQ(pipes.size(), 2u);
    const std::string name = zorvan::base::from_utf16(pipes[0].name);
    EXPECT_EQ(name.rfind("\\\\.\\pipe\\zorvan-drive-health-4321-", 0), 0u) << name;
    // 29 prefix characters, 4 digits of pid 4321, a dash and 16 hex digits, so the hex part starts
    // at index 34.
    EXPECT_EQ(name.size(), 29u + 4 + 1 + 16);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 34), std::string::npos) << "16 lower-case hex digits";
    EXPECT_NE(pipes[1].name, pipes[0].name) << "a fresh key for every exchange";
    EXPECT_EQ(pipes[0].open_mode, 0x40080001u);
    EXPECT_EQ(pipes[0].pipe_mode, 8u);
    EXPECT_EQ(pipes[0].max_instances, 1u);
    EXPECT_EQ(pipes[0].out_size, 0u);
    EXPECT_EQ(pipes[0].in_size, 65'536u);
    EXPECT_EQ(pipes[0].timeout, 0u);

    const auto starts = m.pipes.shell_executes();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].cb_size, 112u);
    EXPECT_EQ(starts[0].mask, 0x540u);
    EXPECT_EQ(starts[0].hwnd, 0x5150u);
    EXPECT_EQ(starts[1].hwnd, 0u);
    EXPECT_EQ(starts[0].verb, u"runas");
    EXPECT_EQ(starts[0].file, u"C:\\Program Files\\Zorvan\\zorvan.exe");
    EXPECT_EQ(starts[0].parameters, u"--read-drive-health " + pipes[0].name);
    EXPECT_EQ(starts[0].directory, std::nullopt);
    EXPECT_EQ(starts[0].show, 0);
    // The connection, one read that waited, then the helper's end.
    EXPECT_EQ(m.pipes.wait_timeouts(), (std::vector<std::uint32_t>{60'000, 60'000, 5'000, 60'000, 60'000, 5'000}));
}

TEST(HelperExchange, NoExePathStartsNothing) {
    win::fake::FakePlatform m;
    // Without an exe path the exchange stops before any pipe is created.
    m.processes.exe_path.reset();
    EXPECT_EQ(describe(exchange(m)), "no exe path");
    EXPECT_TRUE(m.pipes.pipes_created().empty());
}

TEST(HelperExchange, AFailingRandomSourceIsAPanic) {
    win::fake::FakePlatform m;
    m.random.fail_error = win::kErrorNotSupported;
    // A failing random source throws instead of returning HelperFailed, yet no handle is left
    // open.
    EXPECT_THROW((void)exchange(m), std::runtime_error);
    EXPECT_EQ(m.open_handles(), "");
}

TEST(HelperPipeName, PrefixProcessIdAndSixteenHexDigits) {
    zorvan::base::SipKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    // The largest 32-bit id has ten digits: 29 + 10 + 1 + 16 gives 56. The tag depends only on the
    // id and the key, and flipping one key bit changes it.
    const std::string a = zs::helper_pipe_name(4294967295u, key);
    EXPECT_EQ(a.size(), 56u) << "the longest name";
    EXPECT_EQ(a.rfind("\\\\.\\pipe\\zorvan-drive-health-4294967295-", 0), 0u);
    EXPECT_EQ(zs::helper_pipe_name(4294967295u, key), a) << "the same key and id give the same tag";
    key[0] ^= 1;
    EXPECT_NE(zs::helper_pipe_name(4294967295u, key), a);
}
