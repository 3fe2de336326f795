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
// pkexec's own exit codes: the prompt dismissed, and no authorization, either refused ("Not
// authorized" on its error output) or not to be had (no polkit, no authentication agent).
inline constexpr int kPkexecDismissed = 126;
inline constexpr int kPkexecNotAuthorized = 127;

class ChildProcess {
public:
    // messages: the reading end of the child's error output when the start read it; kept open
    // while the child lives, so a line the child writes there never meets a closed pipe.
    ChildProcess(pid_t pid, Fd pidfd, Fd messages = Fd())
        : pid_(pid), pidfd_(std::move(pidfd)), messages_(std::move(messages)) {}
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
    Fd messages_;
    std::optional<std::uint32_t> code_;
};

// Splits ShellExecuteExW's parameters at blanks and tabs; none when they hold a double quote,
// whose quoting rules this stand-in does not follow (a quoted argument is refused rather than
// split wrongly).
std::optional<std::vector<std::string>> split_parameters(const std::string& parameters);

// Starts program with the arguments, elevated. ERROR_CANCELLED when the user dismissed or refused
// pkexec's prompt; ERROR_ACCESS_DENIED when pkexec could not ask (its message is passed on to
// this process's error output); the mapped errno when the program (or pkexec) cannot be started.
// Returns once the program runs (or ended), as ShellExecuteExW does once its prompt is answered.
SysResult<std::unique_ptr<ChildProcess>> start_elevated(const std::string& program,
                                                        const std::vector<std::string>& args);

// The start through a prompt program that takes the program and its arguments, as pkexec does
// (tests hand in stand-ins for pkexec). program must be an absolute path.
SysResult<std::unique_ptr<ChildProcess>> start_through_prompt(const std::string& prompt, const std::string& program,
                                                              const std::vector<std::string>& args);

}  // namespace zorvan::win::linux_backend
