/*
 * Converts the process's environment values to UTF-16, keeping each byte that is not valid UTF-8
 * as a lone surrogate instead of dropping it.
 */
#include "platform/linux/linux_environment.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

std::u16string environment_units(std::string_view bytes) {
    // A fully valid value takes the direct conversion.
    if (base::is_valid_utf8(bytes)) return base::to_utf16(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    // `next_scalar` advances `pos` past one sequence. Each piece is either converted as UTF-8 or
    // mapped byte by byte, so a stray 0xFF becomes U+DCFF.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        (void)base::next_scalar(bytes, pos);
        const std::string_view piece = bytes.substr(start, pos - start);
        if (base::is_valid_utf8(piece)) {
            out += base::to_utf16(piece);
        } else {
            // Never replaced by U+FFFD: a replacement character would make the value look valid.
            for (const char b : piece) out.push_back(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(b)));
        }
    }
    return out;
}

std::optional<std::u16string> LinuxEnvironment::get_variable(const std::u16string& name) {
    const std::string key = base::from_utf16(name);
    // An empty name, or one holding '=', cannot name a variable in the name=value environment, so
    // it is not looked up.
    if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return environment_units(value);
}

}  // namespace zorvan::win::linux_backend
