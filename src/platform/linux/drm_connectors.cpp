/*
 * Lists the DRM connectors under the sysfs class directory of a SysRoot. Each entry name is parsed
 * into card, kind and numbers, and the connector's status, enabled and EDID files are read. The
 * remaining functions turn one listed connector into display identities: an output technology from
 * its kind, a model from its EDID, and a device path joining that model with the connector name.
 */
#include "platform/linux/drm_connectors.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::string_view kDrmClass = "/sys/class/drm";
// An EDID is at most 256 blocks of 128 bytes.
constexpr std::size_t kEdidCap = std::size_t{256} * 128;
constexpr std::string_view kMonitorInterface = "{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

// Accepts only a whole unsigned decimal that fits 32 bits. A sign, a trailing character as in
// "1a", an empty string or an overflow all give none.
std::optional<std::uint32_t> number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "card0-eDP-1" -> card0, 0, eDP, 1.
std::optional<DrmConnector> parse_name(const std::string& name) {
    // The card number is taken between "card" and the first dash, and the kind number after the
    // last dash, so a kind may hold a dash. For example, "card0-HDMI-A-1" gives kind "HDMI-A"
    // (first dash 5, last 12). Entries with fewer than two dashes, such as "card0" itself, give
    // none.
    if (!name.starts_with("card")) return std::nullopt;
    const std::size_t dash = name.find('-');
    const std::size_t last = name.rfind('-');
    if (dash == std::string::npos || last == dash) return std::nullopt;
    const auto card_number = number(std::string_view(name).substr(4, dash - 4));
    const auto kind_number = number(std::string_view(name).substr(last + 1));
    if (!card_number || !kind_number) return std::nullopt;
    DrmConnector c;
    c.name = name;
    c.card = name.substr(0, dash);
    c.card_number = *card_number;
    c.kind = name.substr(dash + 1, last - dash - 1);
    c.kind_number = *kind_number;
    return c;
}

}  // namespace

std::vector<DrmConnector> list_drm_connectors(const SysRoot& root) {
    std::vector<DrmConnector> out;
    auto names = root.list(kDrmClass);
    if (!names) return out;
    for (const auto& name : *names) {
        auto c = parse_name(name);
        if (!c || c->kind == "Writeback") continue;
        const std::string dir = std::string(kDrmClass) + "/" + name;
        const auto status = root.read_text(dir + "/status");
        c->connected = status && *status == "connected";
        const auto enabled = root.read_text(dir + "/enabled");
        c->enabled = enabled ? *enabled == "enabled" : c->connected;
        // The read stops at kEdidCap bytes. A missing file leaves edid empty, which monitor_model
        // answers with its default name.
        if (auto edid = root.read_bytes(dir + "/edid", kEdidCap)) c->edid = std::move(*edid);
        out.push_back(std::move(*c));
    }
    return out;
}

std::uint32_t output_technology(std::string_view kind) {
    struct Kind {
        std::string_view name;
        std::uint32_t technology;
    };
    static constexpr std::array<Kind, 12> kKinds{{
        {"eDP", kOutputTechnologyDisplayPortEmbedded},
        {"LVDS", kOutputTechnologyLvds},
        {"DSI", kOutputTechnologyInternal},
        {"DP", kOutputTechnologyDisplayPortExternal},
        {"HDMI-A", kOutputTechnologyHdmi},
        {"HDMI-B", kOutputTechnologyHdmi},
        {"DVI-I", kOutputTechnologyDvi},
        {"DVI-D", kOutputTechnologyDvi},
        {"DVI-A", kOutputTechnologyDvi},
        {"VGA", kOutputTechnologyHd15},
        {"Composite", kOutputTechnologyCompositeVideo},
        {"Component", kOutputTechnologyComponentVideo},
    }};
    // Kinds must match exactly, case included, so "Virtual" or any unlisted kind ends as Other.
    for (const auto& k : kKinds) {
        if (k.name == kind) return k.technology;
    }
    if (kind == "SVIDEO") return kOutputTechnologySvideo;
    return kOutputTechnologyOther;
}

std::string monitor_model(const DrmConnector& connector) {
    constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const auto& e = connector.edid;
    if (e.size() < 128 || !std::equal(kHeader.begin(), kHeader.end(), e.begin())) return "Default_Monitor";
    // The manufacturer's three letters, five bits each; a code outside A-Z becomes '_', so the
    // model never holds a character that would split a registry path.
    const unsigned id = (static_cast<unsigned>(e[8]) << 8) | e[9];
    std::string model;
    // Example: bytes 8 and 9 of 0x09 and 0xE5 give id 0x09E5, whose fields 2, 15 and 5 spell
    // "BOE".
    for (const int shift : {10, 5, 0}) {
        const unsigned code = (id >> shift) & 0x1F;
        model.push_back(code >= 1 && code <= 26 ? static_cast<char>('A' + code - 1) : '_');
    }
    char product[8];
    // The product code is stored low byte first: bytes 10 and 11 of 0x1C and 0x0A print as "0A1C",
    // giving the model "BOE0A1C".
    std::snprintf(product, sizeof product, "%04X", static_cast<unsigned>(e[10] | (e[11] << 8)));
    return model + product;
}

std::string monitor_device_path(const DrmConnector& connector) {
    // For "card0-eDP-1" with that EDID, the result is \\?\DISPLAY#BOE0A1C#card0-eDP-1# followed by
    // the interface string.
    return "\\\\?\\DISPLAY#" + monitor_model(connector) + "#" + connector.name + "#" + std::string(kMonitorInterface);
}

}  // namespace zorvan::win::linux_backend
