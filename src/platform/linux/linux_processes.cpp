#include "platform/linux/linux_processes.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

#include "base/text.hpp"

extern char** environ;

namespace zorvan::win::linux_backend {

namespace {
// "C:\Windows\explorer.exe", "explorer.exe" or "explorer", in any letter case.
bool is_explorer(const std::u16string& program) {
    const auto cut = program.find_last_of(u"\\/");
    const std::u16string name = base::ascii_lower(cut == std::u16string::npos ? program : program.substr(cut + 1));
    return name == u"explorer.exe" || name == u"explorer";
}
}  // namespace

bool LinuxProcesses::create_process(const std::u16string& program, const std::u16string& argument) {
    if (!is_explorer(program)) {
        set_last_error(kErrorFileNotFound);  // no other Windows program exists here
        return false;
    }
    int running = running_->load();
    do {
        if (running >= kMaxRunningOpeners) {
            set_last_error(kErrorBusy);
            return false;
        }
    } while (!running_->compare_exchange_weak(running, running + 1));
    const std::string arg = base::from_utf16(argument);
    std::vector<char*> argv{const_cast<char*>(opener_.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    // The address is one argument of its own; no shell sees it.
    const int rc = posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        --*running_;
        set_last_error(errno_to_win32(rc));
        return false;
    }
    // Not waited for by the caller; a detached reaper keeps the child from staying a zombie and
    // frees its place once it ended.
    std::thread([pid, running = running_] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        --*running;
    }).detach();
    return true;
}

std::uint32_t LinuxProcesses::current_process_id() { return static_cast<std::uint32_t>(getpid()); }

std::optional<std::u16string> LinuxProcesses::module_file_name() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    return base::to_utf16(std::string_view(buf, static_cast<std::size_t>(n)));
}

}  // namespace zorvan::win::linux_backend
