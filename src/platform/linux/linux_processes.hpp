#pragma once
// Processes on the Linux backend: the explorer started with an address opens it with the
// desktop's URL opener; no other Windows program exists here.
#include <atomic>
#include <memory>
#include <string>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// How many URL openers may run at once. A page calling open_link in a loop must not start a
// process (and a reaper thread) per call: further starts fail with kErrorBusy until one ends.
inline constexpr int kMaxRunningOpeners = 4;

class LinuxProcesses final : public Processes {
public:
    // Starting the Windows explorer with an address opens it with the desktop's URL opener.
    explicit LinuxProcesses(std::string url_opener = "xdg-open") : opener_(std::move(url_opener)) {}
    bool create_process(const std::u16string& program, const std::u16string& argument) override;
    std::uint32_t current_process_id() override;
    std::optional<std::u16string> module_file_name() override;

private:
    std::string opener_;
    // Shared with the reaper threads, which may outlive this object.
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace zorvan::win::linux_backend
