#pragma once
// The exchange with the drive-health helper starts the running program's own executable. Tests
// and the guest name another one: the platform's process calls, with the executable's path
// answered as given and every other group of the platform passed through.
#include <optional>
#include <string>

#include "base/text.hpp"
#include "platform/win.hpp"

namespace zorvan::testing {

class ProgramAt final : public win::Processes {
public:
    ProgramAt(win::Processes& real, std::string path) : real_(real), path_(std::move(path)) {}
    bool create_process(const std::u16string& program, const std::u16string& argument) override {
        return real_.create_process(program, argument);
    }
    std::uint32_t current_process_id() override { return real_.current_process_id(); }
    std::optional<std::u16string> module_file_name() override { return base::to_utf16(path_); }

    // The platform `real` with these process calls in place of its own.
    win::Platform platform(const win::Platform& real) {
        return win::Platform{real.registry,   real.setup,   real.token,   real.environment, real.clock,
                             real.user_proxy, *this,        real.folders, real.firmware,    real.memory,
                             real.processor,  real.power,   real.random,  real.files,       real.display,
                             real.perf,       real.threads, real.pipes};
    }

private:
    win::Processes& real_;
    std::string path_;
};

}  // namespace zorvan::testing
