#pragma once
// The environment of the Linux backend: the process's own variables.
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// The UTF-16 units of a variable's bytes. Valid UTF-8 is converted as it is; each byte of a
// sequence that is not valid UTF-8 becomes a lone low surrogate (U+DC80 to U+DCFF for bytes
// 0x80 to 0xFF), so the value stays not valid Unicode, as Windows hands out a value with an
// unpaired surrogate, and callers that insist on valid Unicode pass it over.
std::u16string environment_units(std::string_view bytes);

class LinuxEnvironment final : public Environment {
public:
    std::optional<std::u16string> get_variable(const std::u16string& name) override;
};

}  // namespace zorvan::win::linux_backend
