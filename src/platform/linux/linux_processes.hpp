#pragma once
// Processes on the Linux backend: the explorer started with an address opens it with the
// desktop's URL opener; no other Windows program exists here.
#include <string>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxProcesses final : public Processes {
public:
    // Starting the Windows explorer with an address opens it with the desktop's URL opener.
    explicit LinuxProcesses(std::string url_opener = "xdg-open") : opener_(std::move(url_opener)) {}
    bool create_process(const std::u16string& program, const std::u16string& argument) override;
    std::uint32_t current_process_id() override;
    std::optional<std::u16string> module_file_name() override;

private:
    std::string opener_;
};

}  // namespace zorvan::win::linux_backend
