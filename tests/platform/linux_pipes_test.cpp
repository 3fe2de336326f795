// The pipe group of the Linux backend on this machine: the pipe as a socket in a private
// folder, its one client and the client's process id, overlapped connects and reads finished
// by waits, cancels, events, what the client accepts at the socket's name (only a socket of the
// user's own with no second name, even while the name is being swapped for a link), and the elevated start with its real child
// process (the tests run as root, so the program starts directly).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "base/text.hpp"
#include "platform/linux/elevated_start.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/linux/pipe_names.hpp"
#include "platform/linux/sys_root.hpp"
#include "support/let_go.hpp"
#include "support/temp_dir.hpp"

namespace zorvan::win::linux_backend {
namespace {

constexpr uid_t kNobody = 65534;

constexpr std::uint32_t kOpen = kPipeAccessInbound | kFileFlagFirstPipeInstance | kFileFlagOverlapped;

// A pipe name no other test run uses.
std::u16string unique_name(const char* what) {
    static std::atomic<int> counter{0};
    return base::to_utf16("\\\\.\\pipe\\zorvan-test-" + std::to_string(getpid()) + "-" + what + "-" +
                          std::to_string(counter++));
}

std::string folder_of(const std::u16string& name) { return pipe_location(name).value().folder; }

struct Server {
    LinuxPlatform machine;
    Platform p = machine.platform();
    std::u16string name;
    Handle pipe = kInvalidHandle;
    Handle event = 0;
    Overlapped ov;

    explicit Server(const char* what) : name(unique_name(what)) {
        pipe = p.pipes.create_named_pipe(name.c_str(), kOpen, kPipeRejectRemoteClients, 1, 0, 65'536, 0);
        event = p.pipes.create_event(true, false, nullptr);
        ov.event = event;
    }
    ~Server() {
        if (event != 0) p.pipes.close_handle(event);
        if (pipe != kInvalidHandle) p.pipes.close_handle(pipe);
    }
    // The helper's end, through CreateFileW as the helper mode opens it.
    Handle client() { return p.files.create_file(name.c_str(), kGenericWrite, 0, kOpenExisting, 0); }
};

TEST(PipeNames, OnlyPlainNamesBecomeFolders) {
    const auto at = pipe_location(u"\\\\.\\PIPE\\Zorvan-Drive-Health-12-00ab");
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(at->folder, "/tmp/zorvan-drive-health-12-00ab");
    EXPECT_EQ(at->socket, "/tmp/zorvan-drive-health-12-00ab/socket");
    for (const char16_t* bad : {u"\\\\.\\pipe\\", u"\\\\.\\pipe\\..", u"\\\\.\\pipe\\a/b", u"\\\\.\\pipe\\a\\b",
                                u"\\\\.\\pipe\\a b", u"\\\\.\\mailslot\\a", u"pipe"}) {
        const auto r = pipe_location(bad);
        ASSERT_FALSE(r.ok()) << base::from_utf16(bad);
        EXPECT_EQ(r.error(), kErrorInvalidName);
    }
    // The socket address holds 107 bytes: "/tmp/", the name and "/socket".
    EXPECT_TRUE(pipe_location(u"\\\\.\\pipe\\" + std::u16string(95, u'a')).ok());
    EXPECT_FALSE(pipe_location(u"\\\\.\\pipe\\" + std::u16string(96, u'a')).ok());
}

TEST(LinuxPipes, OneClientConnectsWritesAndCloses) {
    Server s("exchange");
    ASSERT_NE(s.pipe, kInvalidHandle) << get_last_error();
    struct stat folder {};
    ASSERT_EQ(::stat(folder_of(s.name).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "private to the user";

    EXPECT_FALSE(s.p.pipes.connect_named_pipe(s.pipe, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorIoPending);
    EXPECT_EQ(s.p.pipes.wait_for_single_object(s.event, 30), kWaitTimeout);
    std::uint32_t n = 0;
    EXPECT_FALSE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, false));
    EXPECT_EQ(get_last_error(), kErrorIoIncomplete);

    const Handle client = s.client();
    ASSERT_NE(client, kInvalidHandle) << get_last_error();
    EXPECT_EQ(s.p.pipes.wait_for_single_object(s.event, 5000), kWaitObject0);
    EXPECT_TRUE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, false));
    std::uint32_t pid = 0;
    ASSERT_TRUE(s.p.pipes.get_named_pipe_client_process_id(s.pipe, &pid));
    EXPECT_EQ(pid, static_cast<std::uint32_t>(getpid()));
    EXPECT_FALSE(std::filesystem::exists(pipe_location(s.name)->socket)) << "one client: the socket is gone";
    EXPECT_EQ(s.client(), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);

    std::vector<std::uint8_t> buffer(16'384);
    EXPECT_FALSE(s.p.pipes.read_file(s.pipe, buffer, &n, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorIoPending);
    const std::string text = "{\"drives\":[]}";
    std::uint32_t written = 0;
    ASSERT_TRUE(
        s.p.files.write_file(client, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &written));
    EXPECT_EQ(s.p.pipes.wait_for_single_object(s.event, 5000), kWaitObject0);
    ASSERT_TRUE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, false));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), text);

    ASSERT_TRUE(s.p.files.write_file(client, {reinterpret_cast<const std::uint8_t*>("x"), 1}, &written));
    ASSERT_TRUE(s.p.files.close_handle(client));
    // Data that is there already is read at once; then the end of the pipe.
    ASSERT_TRUE(s.p.pipes.read_file(s.pipe, buffer, &n, &s.ov));
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, false)) << "the finished read's result is kept";
    EXPECT_EQ(n, 1u);
    EXPECT_FALSE(s.p.pipes.read_file(s.pipe, buffer, &n, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorBrokenPipe);

    const std::string folder_path = folder_of(s.name);
    s.p.pipes.close_handle(s.event);
    s.p.pipes.close_handle(s.pipe);
    s.event = 0;
    s.pipe = kInvalidHandle;
    EXPECT_FALSE(std::filesystem::exists(folder_path)) << "closing the pipe removes its folder";
    EXPECT_EQ(s.machine.open_handles(), "");
}

TEST(LinuxPipes, FirstInstanceOnlyAndABusyPipe) {
    Server s("instances");
    ASSERT_NE(s.pipe, kInvalidHandle);
    EXPECT_EQ(s.p.pipes.create_named_pipe(s.name.c_str(), kOpen, 0, 1, 0, 0, 0), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);
    EXPECT_EQ(s.p.pipes.create_named_pipe(s.name.c_str(), kOpen & ~kFileFlagFirstPipeInstance, 0, 1, 0, 0, 0),
              kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorPipeBusy);
    EXPECT_EQ(s.p.pipes.create_named_pipe(s.name.c_str(), kPipeAccessInbound, 0, 1, 0, 0, 0), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorNotSupported) << "only overlapped pipes";

    // The first client waits to be taken; a second finds the one instance busy.
    const Handle first = s.client();
    ASSERT_NE(first, kInvalidHandle);
    EXPECT_EQ(s.client(), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorPipeBusy);
    // Already there when the server starts listening: connected at once, nothing pending.
    EXPECT_FALSE(s.p.pipes.connect_named_pipe(s.pipe, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorPipeConnected);
    EXPECT_EQ(s.p.pipes.wait_for_single_object(s.event, 0), kWaitTimeout);
    EXPECT_FALSE(s.p.pipes.cancel_io_ex(s.pipe, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorNotFound);
    s.p.files.close_handle(first);
}

TEST(LinuxPipes, ACancelledConnectEndsAndAnUnstartedOneNeverWaits) {
    Server s("cancel");
    std::uint32_t n = 0;
    EXPECT_FALSE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, true)) << "no operation: answered, not waited";
    EXPECT_EQ(get_last_error(), kErrorInvalidParameter);
    EXPECT_FALSE(s.p.pipes.connect_named_pipe(s.pipe, &s.ov));
    ASSERT_EQ(get_last_error(), kErrorIoPending);
    EXPECT_TRUE(s.p.pipes.cancel_io_ex(s.pipe, &s.ov));
    EXPECT_FALSE(s.p.pipes.get_overlapped_result(s.pipe, &s.ov, &n, true));
    EXPECT_EQ(get_last_error(), kErrorOperationAborted);
    EXPECT_EQ(s.p.pipes.wait_for_single_object(s.event, 0), kWaitObject0) << "the event tells the end";
    EXPECT_FALSE(s.p.pipes.cancel_io_ex(s.pipe, &s.ov));
    EXPECT_EQ(get_last_error(), kErrorNotFound);
}

TEST(LinuxPipes, AClientWhoseServerWentAwayFailsItsWriteWithoutASignal) {
    Server s("gone");
    const Handle client = s.client();
    ASSERT_NE(client, kInvalidHandle);
    EXPECT_FALSE(s.p.pipes.connect_named_pipe(s.pipe, &s.ov));
    s.p.pipes.close_handle(s.pipe);
    s.pipe = kInvalidHandle;
    std::uint32_t written = 0;
    const std::vector<std::uint8_t> data(1 << 20, 'x');
    EXPECT_FALSE(s.p.files.write_file(client, data, &written));
    EXPECT_EQ(get_last_error(), kErrorNoData);
    s.p.files.close_handle(client);
}

// A listening socket bound at a path, made by the test rather than by a pipe server, so it keeps
// taking clients; it counts the connections that reached it.
class CountingListener {
public:
    explicit CountingListener(const std::string& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening_ = fd_ && ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_.get(), 64) == 0;
    }
    bool listening() const { return listening_; }

    // Accepts every connection waiting; how many there were.
    int accept_waiting() const {
        int accepted = 0;
        while (Fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC))) ++accepted;
        return accepted;
    }

private:
    Fd fd_;
    bool listening_ = false;
};

// A pipe's folder laid out by hand (root's, private, as a server makes it), and a folder
// elsewhere for what a link may point at; both removed at the end.
struct HandMadePipe {
    LinuxPlatform machine;
    Platform p = machine.platform();
    std::u16string name;
    std::string folder;
    std::string elsewhere;

    explicit HandMadePipe(const char* what)
        : name(unique_name(what)), folder(folder_of(name)), elsewhere(folder + "-elsewhere") {
        ::mkdir(folder.c_str(), 0700);
        ::chmod(folder.c_str(), 0700);
        ::mkdir(elsewhere.c_str(), 0700);
    }
    ~HandMadePipe() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::remove_all(elsewhere, ec);
    }
    std::string socket() const { return folder + "/socket"; }
    Handle client() { return p.files.create_file(name.c_str(), kGenericWrite, 0, kOpenExisting, 0); }
};

TEST(LinuxPipes, AClientConnectsOnlyToASocketAtTheName) {
    ASSERT_EQ(::geteuid(), 0u) << "root's folder: the client, like the elevated helper, runs as root";
    struct Case {
        const char* what;
        std::function<void(const HandMadePipe&)> plant;  // puts something at the socket's name
        std::uint32_t error;
    };
    const auto link_to = [](std::string target) {
        return [target](const HandMadePipe& at) {
            ASSERT_EQ(::symlink((at.elsewhere + target).c_str(), at.socket().c_str()), 0);
        };
    };
    const Case cases[] = {
        {"a link to a socket", link_to("/socket"), kErrorAccessDenied},
        {"a link to nothing", link_to("/none"), kErrorAccessDenied},
        // A hard link is no link to O_NOFOLLOW: the socket it names has a second name.
        {"a hard link to a socket",
         [](const HandMadePipe& at) { ASSERT_EQ(::link((at.elsewhere + "/socket").c_str(), at.socket().c_str()), 0); },
         kErrorAccessDenied},
        // The listener's own socket, with one name, but its file another user's (root's
        // listener behind it: only the file's owner shows it is not the user's own).
        {"a socket of another user",
         [](const HandMadePipe& at) {
             const std::string theirs = at.elsewhere + "/socket";
             ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
             ASSERT_EQ(::rename(theirs.c_str(), at.socket().c_str()), 0);
         },
         kErrorAccessDenied},
        // A first-in-first-out file would hold an ordinary open until a writer came.
        {"a fifo", [](const HandMadePipe& at) { ASSERT_EQ(::mkfifo(at.socket().c_str(), 0600), 0); },
         kErrorAccessDenied},
        {"a plain file", [](const HandMadePipe& at) { std::ofstream(at.socket()) << "x"; }, kErrorAccessDenied},
        {"a folder", [](const HandMadePipe& at) { ASSERT_EQ(::mkdir(at.socket().c_str(), 0700), 0); },
         kErrorAccessDenied},
        {"nothing", [](const HandMadePipe&) {}, kErrorFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandMadePipe at("planted");
        const CountingListener foreign(at.elsewhere + "/socket");
        ASSERT_TRUE(foreign.listening());
        c.plant(at);
        EXPECT_EQ(at.client(), kInvalidHandle);
        EXPECT_EQ(get_last_error(), c.error);
        EXPECT_EQ(foreign.accept_waiting(), 0) << "the client reached the socket the link points at";
    }
    HandMadePipe at("socket");
    const CountingListener own(at.socket());
    ASSERT_TRUE(own.listening());
    const Handle client = at.client();
    ASSERT_NE(client, kInvalidHandle) << get_last_error();
    EXPECT_EQ(own.accept_waiting(), 1);
    at.p.files.close_handle(client);
}

// The folder's owner may swap the socket's name for a link between the client's check and its
// connect; the connect must still reach the socket that was checked, or nothing.
TEST(LinuxPipes, AClientNeverFollowsALinkSwappedInForItsSocket) {
    HandMadePipe at("swap");
    const CountingListener own(at.socket());
    const CountingListener foreign(at.elsewhere + "/socket");
    ASSERT_TRUE(own.listening());
    ASSERT_TRUE(foreign.listening());
    const std::string link = at.folder + "/link";
    ASSERT_EQ(::symlink((at.elsewhere + "/socket").c_str(), link.c_str()), 0);
    const auto swap = [&at, &link] {
        return ::renameat2(AT_FDCWD, at.socket().c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
    };
    ASSERT_TRUE(swap() && swap()) << "the folder's file system swaps two names in one step";

    std::atomic<bool> stop{false};
    std::thread swapper([&stop, &swap] {
        while (!stop.load()) (void)swap();
    });
    // A few thousand tries, and on until the client has met both the socket and the link; the
    // deadline only bounds a machine that never runs the swapper.
    constexpr int kTries = 3000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int reached_own = 0;
    int reached_foreign = 0;
    int refused = 0;
    std::map<std::uint32_t, int> other_errors;  // by error: only the socket or the link is ever there
    for (int tries = 0;
         (tries < kTries || reached_own == 0 || refused == 0) && std::chrono::steady_clock::now() < deadline; ++tries) {
        const Handle client = at.client();
        if (client != kInvalidHandle) {
            at.p.files.close_handle(client);
        } else if (get_last_error() == kErrorAccessDenied) {
            ++refused;
        } else {
            ++other_errors[get_last_error()];
        }
        reached_own += own.accept_waiting();
        reached_foreign += foreign.accept_waiting();
    }
    stop = true;
    swapper.join();
    reached_own += own.accept_waiting();
    reached_foreign += foreign.accept_waiting();

    EXPECT_EQ(reached_foreign, 0) << "connections accepted behind the link";
    EXPECT_GT(reached_own, 0) << "the client never met the socket";
    EXPECT_GT(refused, 0) << "the client never met the link";
    EXPECT_EQ(other_errors, (std::map<std::uint32_t, int>{}));
    EXPECT_EQ(at.machine.open_handles(), "");
}

TEST(LinuxPipes, EventsWakeWaitersAndTheLowestIndexWins) {
    LinuxPlatform machine;
    Pipes& pipes = machine.pipes;
    const Handle manual = pipes.create_event(true, false, nullptr);
    const Handle automatic = pipes.create_event(false, true, nullptr);
    EXPECT_EQ(pipes.create_event(true, false, u"named"), 0u);
    const std::array<Handle, 2> both{manual, automatic};
    EXPECT_EQ(pipes.wait_for_multiple_objects(both, false, 0), kWaitObject0 + 1);
    EXPECT_EQ(pipes.wait_for_single_object(automatic, 0), kWaitTimeout) << "an auto-reset event is taken by the wait";
    EXPECT_TRUE(pipes.set_event(automatic));
    EXPECT_TRUE(pipes.set_event(manual));
    EXPECT_EQ(pipes.wait_for_multiple_objects(both, false, 0), kWaitObject0);
    EXPECT_EQ(pipes.wait_for_single_object(manual, 0), kWaitObject0) << "a manual-reset event stays set";
    EXPECT_TRUE(pipes.reset_event(manual));

    std::thread setter([&pipes, manual] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pipes.set_event(manual);
    });
    EXPECT_EQ(pipes.wait_for_single_object(manual, kInfinite), kWaitObject0);
    setter.join();
    EXPECT_EQ(pipes.wait_for_multiple_objects(both, true, 0), kWaitFailed) << "waiting for all is not offered";
    pipes.close_handle(manual);
    pipes.close_handle(automatic);
    EXPECT_EQ(pipes.wait_for_single_object(manual, 0), kWaitFailed);
    EXPECT_EQ(get_last_error(), kErrorInvalidHandle);
    EXPECT_EQ(machine.open_handles(), "");
}

ShellExecuteInfo runas(const char16_t* file, const char16_t* parameters) {
    ShellExecuteInfo info;
    info.cb_size = kShellExecuteInfoSize;
    info.mask = kSeeMaskNoCloseProcess | kSeeMaskNoAsync | kSeeMaskFlagNoUi;
    info.verb = u"runas";
    info.file = file;
    info.parameters = parameters;
    return info;
}

TEST(LinuxPipes, TheStartedProcessIsARealChild) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: the program starts without a prompt";
    LinuxPlatform machine;
    Pipes& pipes = machine.pipes;
    // A program that runs until the test lets it go, then ends with 0 only when it was given its
    // one argument without the blanks around it.
    zorvan::testing::TempDir dir;
    const auto program = dir.path() / "held";
    const auto go = dir.path() / "go";
    std::ofstream(program) << "#!/bin/sh\n"
                           << zorvan::testing::wait_until_let_go(go)
                           << " || exit 2\n[ $# -eq 1 ] && [ \"$1\" = held ]\n";
    ::chmod(program.c_str(), 0755);
    const std::u16string file = base::to_utf16(program.string());
    ShellExecuteInfo info = runas(file.c_str(), u" held ");
    ASSERT_TRUE(pipes.shell_execute_ex(&info)) << get_last_error();
    ASSERT_NE(info.process, 0u);
    EXPECT_GT(info.inst_app, 32u);
    EXPECT_GT(pipes.get_process_id(info.process), 0u);
    std::uint32_t code = 0;
    ASSERT_TRUE(pipes.get_exit_code_process(info.process, &code));
    EXPECT_EQ(code, kStillActive);
    EXPECT_EQ(pipes.wait_for_single_object(info.process, 20), kWaitTimeout);
    const Handle event = pipes.create_event(true, false, nullptr);
    const std::array<Handle, 2> objects{event, info.process};
    // Once let go, it ends as soon as a slow machine with every processor busy lets it (60 s).
    std::ofstream(go) << "";
    EXPECT_EQ(pipes.wait_for_multiple_objects(objects, false, 60'000), kWaitObject0 + 1);
    ASSERT_TRUE(pipes.get_exit_code_process(info.process, &code));
    EXPECT_EQ(code, 0u);
    pipes.set_event(event);
    EXPECT_EQ(pipes.wait_for_multiple_objects(objects, false, 0), kWaitObject0) << "both signaled: the event first";
    pipes.close_handle(event);
    pipes.close_handle(info.process);

    info = runas(u"/bin/false", nullptr);
    ASSERT_TRUE(pipes.shell_execute_ex(&info));
    EXPECT_EQ(pipes.wait_for_single_object(info.process, 60'000), kWaitObject0);
    ASSERT_TRUE(pipes.get_exit_code_process(info.process, &code));
    EXPECT_EQ(code, 1u);
    pipes.close_handle(info.process);
    EXPECT_EQ(machine.open_handles(), "");
}

TEST(LinuxPipes, StartsThatAreRefused) {
    LinuxPlatform machine;
    Pipes& pipes = machine.pipes;
    ShellExecuteInfo info = runas(u"/nonexistent/zorvan", u"--read-drive-health x");
    EXPECT_FALSE(pipes.shell_execute_ex(&info));
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    EXPECT_EQ(info.process, 0u);
    EXPECT_LE(info.inst_app, 32u);
    info = runas(u"/bin/true", u"\"quoted argument\"");
    EXPECT_FALSE(pipes.shell_execute_ex(&info));
    EXPECT_EQ(get_last_error(), kErrorInvalidParameter);
    info = runas(u"/bin/true", nullptr);
    info.verb = u"open";
    EXPECT_FALSE(pipes.shell_execute_ex(&info));
    EXPECT_EQ(get_last_error(), kErrorNotSupported);
    EXPECT_EQ(machine.open_handles(), "");
}

// The child's exit code once it has ended, looked at until then for as long as a slow machine with
// every processor busy needs (60 s); none when it still runs.
std::optional<std::uint32_t> exit_code_within_a_busy_machines_wait(ChildProcess& child) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!child.exit_code() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return child.exit_code();
}

// pkexec's answers, played by stand-in scripts that take the program and its arguments.
TEST(ElevatedStart, ThePromptsAnswers) {
    zorvan::testing::TempDir dir;
    const auto prompt = [&dir](const std::string& name, const std::string& body) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    };
    struct Case {
        const char* what;
        std::string body;
        std::uint32_t error;  // 0: started
    };
    const Case cases[] = {
        {"dismissed", "exit 126", kErrorCancelled},
        {"refused", "echo 'Error executing command as another user: Not authorized' >&2; exit 127", kErrorCancelled},
        {"no way to ask", "echo 'Error getting authority: no polkit here' >&2; exit 127", kErrorAccessDenied},
        {"granted after a while", "sleep 0.2; exec \"$@\"", 0},
    };
    // The program runs until the test lets it go: a shell of another name than the stand-in
    // prompt's own /bin/sh, which the start would take for the program.
    const auto go = dir.path() / "go";
    for (const auto& c : cases) {
        auto started =
            start_through_prompt(prompt(c.what, c.body), "/bin/bash", {"-c", zorvan::testing::wait_until_let_go(go)});
        if (c.error != 0) {
            ASSERT_FALSE(started.ok()) << c.what;
            EXPECT_EQ(started.error(), c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(started.ok()) << c.what << ": " << started.error();
        auto& child = *started.value();
        EXPECT_EQ(child.exit_code(), std::nullopt) << "the program runs";
        std::ofstream(go) << "";
        EXPECT_EQ(exit_code_within_a_busy_machines_wait(child), 0u);
    }
    // A program that ends at once is started all the same: its end is its own.
    auto quick = start_through_prompt(prompt("quick", "exec \"$@\""), "/bin/false", {});
    ASSERT_TRUE(quick.ok());
    EXPECT_EQ(exit_code_within_a_busy_machines_wait(*quick.value()), 1u);
}

TEST(ElevatedStart, ParametersSplitAtBlanksOnly) {
    EXPECT_EQ(split_parameters("--read-drive-health \\\\.\\pipe\\x"),
              (std::vector<std::string>{"--read-drive-health", "\\\\.\\pipe\\x"}));
    EXPECT_EQ(split_parameters(" a\t b  "), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split_parameters(""), std::vector<std::string>{});
    EXPECT_EQ(split_parameters("a \"b c\""), std::nullopt);
}

}  // namespace
}  // namespace zorvan::win::linux_backend
