#include "platform/linux/linux_environment.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

std::optional<std::u16string> LinuxEnvironment::get_variable(const std::u16string& name) {
    const std::string key = base::from_utf16(name);
    if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return base::to_utf16(value);
}

}  // namespace zorvan::win::linux_backend
