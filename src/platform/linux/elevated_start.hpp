#pragma once
// The elevated start of a program (ShellExecuteExW with the verb "runas") and the process it
// gives. A process that already runs as root starts the program directly; any other goes
// through pkexec, whose prompt the user may refuse. The process is a real child: its id, its
// end and its exit code are the kernel's.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

inline constexpr const char* kPkexecPath = "/usr/bin/pkexec";
// pkexec's own exit codes: the prompt dismissed, and no authorization (refused, or failed).
inline constexpr int kPkexecDismissed = 126;
inline constexpr int kPkexecNotAuthorized = 127;

class ChildProcess {
public:
    ChildProcess(pid_t pid, Fd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running when its last holder lets go is reaped by a detached thread once it
    // ends, so it never stays a zombie; it is never killed.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Readable once the process ended; -1 when the kernel gives no process descriptor (the
    // waits then look again every few milliseconds).
    int pidfd() const { return pidfd_.get(); }
    // The exit code once it ended (128 + the signal for one ended by a signal), none while it
    // runs. Collects the child the first time it sees it ended.
    std::optional<std::uint32_t> exit_code();

private:
    pid_t pid_;
    Fd pidfd_;
    std::optional<std::uint32_t> code_;
};

// Splits ShellExecuteExW's parameters at blanks and tabs; none when they hold a double quote,
// whose quoting rules this stand-in does not follow (a quoted argument is refused rather than
// split wrongly).
std::optional<std::vector<std::string>> split_parameters(const std::string& parameters);

// Starts program with the arguments, elevated. ERROR_CANCELLED when the user refused pkexec's
// prompt; the mapped errno when the program (or pkexec) cannot be started. Returns once the
// program runs (or ended), as ShellExecuteExW does once its prompt is answered.
SysResult<std::unique_ptr<ChildProcess>> start_elevated(const std::string& program, const std::vector<std::string>& args);

}  // namespace zorvan::win::linux_backend
