/*
 * Looks up the runtime's version text under the same client key at three registry locations, in a
 * fixed order. The first usable text is returned.
 */
#include "scanner/windows/webview2.hpp"

#include <array>
#include <string_view>

#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::string_view kClientKey = "Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Location {
    win::RegKey root;
    std::string_view prefix;
};

// Each prefix ends with a backslash so that it joins directly onto kClientKey.
constexpr std::array<Location, 3> kLocations{{
    {win::kHkeyLocalMachine, "SOFTWARE\\WOW6432Node\\"},
    {win::kHkeyLocalMachine, "SOFTWARE\\"},
    {win::kHkeyCurrentUser, "Software\\"},
}};

}  // namespace

std::optional<std::string> read_webview2_version(win::Registry& registry) {
    for (const auto& location : kLocations) {
        std::string subkey(location.prefix);
        subkey += kClientKey;
        // "pv" must be a string value; a number stored under that name counts as absent. An empty
        // text is skipped as well.
        auto text = read_registry_text(registry, location.root, subkey, "pv");
        // An uninstalled runtime may leave "0.0.0.0" behind; look further.
        if (text && !text->empty() && *text != "0.0.0.0") return text;
    }
    return std::nullopt;
}

}  // namespace zorvan::scanner
