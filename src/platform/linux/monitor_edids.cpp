/*
 * Serves a registry-like tree of connected DRM monitors. Model names are at the top, connector
 * names under each model, and under a connector a Device Parameters key holds its EDID bytes. Path
 * parts are matched ignoring ASCII case.
 */
#include "platform/linux/monitor_edids.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/linux/drm_connectors.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::u16string_view kParameters = u"device parameters";

// "A\B" gives {"A", "B"}. An empty path gives no parts, and a trailing backslash gives an empty
// last part.
std::vector<std::u16string_view> split(std::u16string_view below) {
    std::vector<std::u16string_view> parts;
    if (below.empty()) return parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = below.find(u'\\', start);
        parts.push_back(
            below.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start));
        if (slash == std::u16string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::vector<DrmConnector> monitors(const SysRoot& root) {
    auto connectors = list_drm_connectors(root);
    // Disconnected connectors are dropped, so neither lookup sees them.
    std::erase_if(connectors, [](const DrmConnector& c) { return !c.connected; });
    return connectors;
}

bool is(std::u16string_view asked, const std::string& name) { return base::ascii_iequal(asked, base::to_utf16(name)); }

void add_once(std::vector<std::u16string>& names, std::u16string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

std::optional<RegValues> MonitorEdids::key(const SysRoot& root, std::u16string_view below) {
    const auto parts = split(below);
    // Nothing exists deeper than model, connector and Device Parameters. The empty path is the
    // root key.
    if (parts.size() > 3) return std::nullopt;
    if (parts.empty()) return RegValues{};
    for (const auto& c : monitors(root)) {
        if (!is(parts[0], monitor_model(c))) continue;
        if (parts.size() == 1) return RegValues{};
        if (!is(parts[1], c.name)) continue;
        if (parts.size() == 2) return RegValues{};
        // A third part other than Device Parameters returns no key right away.
        if (!base::ascii_iequal(parts[2], kParameters)) return std::nullopt;
        RegValues values;
        // A connector without EDID bytes gets the key with no EDID value.
        if (!c.edid.empty()) put_value(values, u"EDID", reg_binary(c.edid));
        return values;
    }
    return std::nullopt;
}

std::vector<std::u16string> MonitorEdids::subkeys(const SysRoot& root, std::u16string_view below) {
    const auto parts = split(below);
    std::vector<std::u16string> names;
    for (const auto& c : monitors(root)) {
        if (parts.empty()) {
            // Connectors that share a model list it once.
            add_once(names, base::to_utf16(monitor_model(c)));
        } else if (is(parts[0], monitor_model(c))) {
            if (parts.size() == 1) add_once(names, base::to_utf16(c.name));
            if (parts.size() == 2 && is(parts[1], c.name)) add_once(names, u"Device Parameters");
        }
    }
    return names;
}

}  // namespace zorvan::win::linux_backend
