#include "platform/linux/elevated_start.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>

extern char** environ;

namespace zorvan::win::linux_backend {

namespace {

// How often the wait for pkexec's answer looks whether the program has started.
constexpr int kPromptCheckMs = 25;
// pkexec's messages kept for telling a refusal from a failure.
constexpr std::size_t kMessageCap = 4096;

// The first argument the process now runs with, "" when it cannot be read (or it ended).
std::string first_argument(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.substr(0, text.find('\0'));
}

// Waits up to ms for the process to end (its descriptor readable), or sleeps that long without one.
void wait_a_little(const ChildProcess& child, int ms) {
    if (child.pidfd() < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    pollfd p{child.pidfd(), POLLIN, 0};
    (void)::poll(&p, 1, ms);  // either answer leads to the same next look
}

// Adds what pkexec has written so far to its messages (without waiting).
void collect_messages(int fd, std::string& text) {
    char chunk[512];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
        const std::size_t room = kMessageCap - std::min(kMessageCap, text.size());
        text.append(chunk, std::min(static_cast<std::size_t>(n), room));
    }
}

Fd open_pidfd(pid_t pid) { return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

// This process's environment without PKEXEC_UID. A program started directly is not started by
// pkexec, and must not take an inherited caller for the one who asked for it.
std::vector<char*> environment_without_prompt_caller() {
    constexpr std::string_view kCaller = "PKEXEC_UID=";
    std::vector<char*> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::string_view(*entry).substr(0, kCaller.size()) != kCaller) out.push_back(*entry);
    }
    out.push_back(nullptr);
    return out;
}

// Starts argv[0] with the arguments; its error output goes to `messages` when one is given.
SysResult<pid_t> spawn(std::vector<std::string>& words, int messages_end, char** environment = environ) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (messages_end >= 0) ::posix_spawn_file_actions_adddup2(&actions, messages_end, STDERR_FILENO);
    // No shell: every argument reaches the program as it is.
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return base::make_err(errno_to_win32(rc));
    return pid;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (code_) return;
    const pid_t pid = pid_;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::optional<std::uint32_t> ChildProcess::exit_code() {
    if (code_) return code_;
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) return std::nullopt;
    code_ = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                              : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return code_;
}

std::optional<std::vector<std::string>> split_parameters(const std::string& parameters) {
    if (parameters.find('"') != std::string::npos) return std::nullopt;
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < parameters.size()) {
        const std::size_t start = parameters.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const std::size_t end = parameters.find_first_of(" \t", start);
        out.push_back(parameters.substr(start, end - start));
        at = end == std::string::npos ? parameters.size() : end;
    }
    return out;
}

SysResult<std::unique_ptr<ChildProcess>> start_elevated(const std::string& program,
                                                        const std::vector<std::string>& args) {
    if (::geteuid() != 0) return start_through_prompt(kPkexecPath, program, args);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    auto environment = environment_without_prompt_caller();
    auto pid = spawn(words, -1, environment.data());
    if (!pid) return base::make_err(pid.error());
    return std::make_unique<ChildProcess>(pid.value(), open_pidfd(pid.value()));
}

SysResult<std::unique_ptr<ChildProcess>> start_through_prompt(const std::string& prompt, const std::string& program,
                                                              const std::vector<std::string>& args) {
    std::vector<std::string> words{prompt, program};
    words.insert(words.end(), args.begin(), args.end());
    // The prompt's error output: a refusal and a failure to ask end with the same code and
    // differ only in what it says there. Read without waiting.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return base::make_err(errno_to_win32(errno));
    Fd messages(ends[0]);
    auto pid = spawn(words, ends[1]);
    ::close(ends[1]);
    if (!pid) return base::make_err(pid.error());
    const int said_fd = messages.get();
    auto child = std::make_unique<ChildProcess>(pid.value(), open_pidfd(pid.value()), std::move(messages));

    // pkexec asks for the rights, then replaces itself with the program (same process id). The
    // start is done when the process runs the program, or when it ended: with pkexec's own codes
    // that is a refusal or a failure to ask, with any other the program's end.
    std::string said;
    for (;;) {
        collect_messages(said_fd, said);
        if (const auto code = child->exit_code()) {
            collect_messages(said_fd, said);
            const bool refused = *code == kPkexecDismissed ||
                                 (*code == kPkexecNotAuthorized && said.find("Not authorized") != std::string::npos);
            if (refused) return base::make_err(kErrorCancelled);
            if (*code == kPkexecNotAuthorized) {
                std::fwrite(said.data(), 1, said.size(), stderr);  // why no prompt could be shown
                return base::make_err(kErrorAccessDenied);
            }
            return child;
        }
        // pkexec runs the program with its absolute path as the first argument.
        if (first_argument(pid.value()) == program) return child;
        wait_a_little(*child, kPromptCheckMs);
    }
}

}  // namespace zorvan::win::linux_backend
