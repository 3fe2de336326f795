#pragma once
// The environment of the Linux backend: the process's own variables.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxEnvironment final : public Environment {
public:
    std::optional<std::u16string> get_variable(const std::u16string& name) override;
};

}  // namespace zorvan::win::linux_backend
