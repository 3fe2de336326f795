/*
 * Records each requested process start and answers the own process id and module file name from
 * public fields that a test sets.
 */
#include "platform/fake/fake_processes.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::win::fake {

// Returns a copy taken under the lock, so it stays valid while other threads keep starting
// processes.
std::vector<ProcessStart> FakeProcesses::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

bool FakeProcesses::create_process(const std::u16string& program, const std::u16string& argument) {
    std::lock_guard lock(mutex_);
    // The start is logged before the failure check, so a test also sees attempts that failed.
    starts_.push_back({program, argument});
    if (start_error != 0) {
        set_last_error(start_error);
        return false;
    }
    return true;
}

std::uint32_t FakeProcesses::current_process_id() { return pid; }

std::optional<std::u16string> FakeProcesses::module_file_name() { return exe_path; }

}  // namespace zorvan::win::fake
