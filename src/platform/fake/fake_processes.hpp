#pragma once
// Processes: the starts asked for, recorded; the own process id and file name.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::fake {

struct ProcessStart {
    std::u16string program;
    std::u16string argument;
};
class FakeProcesses final : public Processes {
public:
    std::uint32_t start_error = 0;  // create_process fails with this
    std::uint32_t pid = 1234;
    std::optional<std::u16string> exe_path = u"C:\\Program Files\\Zorvan\\zorvan.exe";
    std::vector<ProcessStart> starts() const;

    bool create_process(const std::u16string& program, const std::u16string& argument) override;
    std::uint32_t current_process_id() override;
    std::optional<std::u16string> module_file_name() override;

private:
    mutable std::mutex mutex_;
    std::vector<ProcessStart> starts_;
};

}  // namespace zorvan::win::fake
