#include "platform/linux/elevated_start.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

extern char** environ;

namespace zorvan::win::linux_backend {

namespace {

// How often the wait for pkexec's answer looks whether the program has started.
constexpr int kPromptCheckMs = 25;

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

SysResult<std::unique_ptr<ChildProcess>> start_elevated(const std::string& program, const std::vector<std::string>& args) {
    const bool root = ::geteuid() == 0;
    std::vector<std::string> words;
    if (!root) words.emplace_back(kPkexecPath);
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // No shell: every argument reaches the program as it is.
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return base::make_err(errno_to_win32(rc));
    auto child = std::make_unique<ChildProcess>(pid, Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))));
    if (root) return child;

    // pkexec asks for the rights, then replaces itself with the program (same process id). The
    // start is done when the process runs the program, or when it ended: with pkexec's own
    // refusal codes that is the user's refusal, with any other the program's end.
    for (;;) {
        if (const auto code = child->exit_code()) {
            if (*code == kPkexecDismissed || *code == kPkexecNotAuthorized) return base::make_err(kErrorCancelled);
            return child;
        }
        const std::string running = first_argument(pid);
        if (!running.empty() && running != kPkexecPath) return child;
        wait_a_little(*child, kPromptCheckMs);
    }
}

}  // namespace zorvan::win::linux_backend
