/*
 * Resolves the data folder: the platform's local application-data folder, converted from UTF-16 to
 * UTF-8 and joined with the application identifier.
 */
#include "app/app_handle.hpp"

#include "base/text.hpp"

namespace zorvan::app {

std::optional<std::filesystem::path> AppHandle::local_data_dir() const {
    const auto folder = platform_.folders.local_app_data();
    if (!folder || folder->empty()) return std::nullopt;
    const std::string utf8 = base::from_utf16(*folder);
    return std::filesystem::path(utf8) / std::string(kAppIdentifier);
}

}  // namespace zorvan::app
