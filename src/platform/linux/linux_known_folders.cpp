/*
 * Chooses the local application data folder from the environment, following the XDG rule.
 */
#include "platform/linux/linux_known_folders.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

std::optional<std::u16string> LinuxKnownFolders::local_app_data() {
    // The XDG base directory rules ignore relative paths.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return base::to_utf16(xdg);
    // The fallback for HOME=/home/u is /home/u/.local/share.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return base::to_utf16(std::string(home) + "/.local/share");
    }
    // Neither variable holds an absolute path.
    return std::nullopt;
}

}  // namespace zorvan::win::linux_backend
