/*
 * Reads an environment variable through the platform and converts its UTF-16 value strictly to
 * UTF-8.
 */
#include "server_api/environment.hpp"

#include "base/text.hpp"

namespace zorvan::api {

std::optional<std::string> unicode_variable(win::Environment& env, std::u16string_view name) {
    const auto value = env.get_variable(std::u16string(name));
    if (!value) return std::nullopt;
    return base::from_utf16_strict(*value);
}

}  // namespace zorvan::api
