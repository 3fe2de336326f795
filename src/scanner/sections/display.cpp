/*
 * Builds the report's display record for the built-in panel. The panel is searched for first among
 * active display paths and then among all paths. Its device path names the registry key that holds
 * its EDID, which is then parsed. Without a usable EDID, the panel's current mode still gives size
 * and rate with the failure as reason. With one, the size comes from the first timing, the rate
 * from panel_refresh, and the maker, id and serial from the EDID texts. The raw EDID is encoded
 * only on request.
 */
#include "scanner/sections/display.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "scanner/parse/edid.hpp"
#include "scanner/sections/internal_panel.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::string_view kNoPanel = "no internal panel found";
constexpr std::string_view kEdidNotFound = "EDID not found in registry";
constexpr std::size_t kPanelTextLimit = 64;

DisplayInfo failed(ProbeStatus status, std::string_view reason) {
    DisplayInfo info;
    info.status = status;
    info.reason = make_reason(reason);
    return info;
}

// The monitor's "EDID" value, when it is binary.
std::optional<std::vector<std::uint8_t>> read_edid_value(win::Registry& registry, std::string_view device_path) {
    // Gives none when the path yields no key, when the value is missing, or when it is not binary.
    const auto key = edid_key_of(device_path);
    if (!key) return std::nullopt;
    auto value = read_registry_value(registry, win::kHkeyLocalMachine, *key, "EDID");
    if (!value) return std::nullopt;
    auto* bytes = std::get_if<RegistryValue::Bytes>(&value->value);
    if (bytes == nullptr) return std::nullopt;
    return std::move(bytes->bytes);
}

// Rounded half away from zero; none when it rounds to 0.
std::optional<std::uint64_t> rounded_rate(double hz) {
    // For example, 59.94 gives 60, while 0.4 rounds to 0 and gives none. NaN, infinity and values
    // of 2^64 or more are refused, since converting them to uint64 is undefined.
    const double r = std::round(hz);
    if (!std::isfinite(r) || r < 1 || r >= 18446744073709551616.0) return std::nullopt;
    return static_cast<std::uint64_t>(r);
}

// The panel's rate: the fastest timing at the first timing's size, or the active mode's rate
// when that is faster (the configuration may run the panel at a rate its base block omits).
std::optional<std::uint64_t> panel_refresh(const std::vector<EdidTiming>& timings, const InternalPanel& panel) {
    // For example, take timings 1920x1080@60, 1920x1080@144 and 1280x720@165. The first timing's
    // size gives 144; an active mode at 165 would raise it to 165. A mode rate is used only when
    // the panel has a mode.
    std::optional<double> best;
    if (!timings.empty()) {
        const EdidTiming& first = timings.front();
        for (const auto& t : timings) {
            if (t.width == first.width && t.height == first.height && (!best || t.refresh_hz > *best)) {
                best = t.refresh_hz;
            }
        }
    }
    if (panel.mode && (!best || panel.refresh > *best)) best = panel.refresh;
    if (!best) return std::nullopt;
    return rounded_rate(*best);
}

std::optional<std::string> panel_id(const EdidInfo& edid) {
    std::optional<std::string> chosen;
    // The order of preference is the last display text, then the monitor name, then the
    // manufacturer with a four-digit hex product code. For example, "ABC" with product 0x12ab
    // gives "ABC12AB".
    if (!edid.display_texts.empty()) {
        chosen = edid.display_texts.back();
    } else if (edid.monitor_name) {
        chosen = edid.monitor_name;
    } else if (edid.manufacturer) {
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(edid.product_code));
        chosen = *edid.manufacturer + code;
    }
    if (!chosen) return std::nullopt;
    return base::clean_text(std::move(*chosen), kPanelTextLimit);
}

std::optional<std::string> panel_serial(const EdidInfo& edid) {
    if (edid.serial_text) return base::clean_text(*edid.serial_text, kPanelTextLimit);
    // The text serial wins. A numeric serial of 0 counts as absent.
    if (edid.serial_number != 0) return std::to_string(edid.serial_number);
    return std::nullopt;
}

}  // namespace

// Any number of "\\?\" prefixes are stripped, the path is split on '#', and the first three parts
// become key levels. The header's example gives
// SYSTEM\CurrentControlSet\Enum\DISPLAY\ABC1234\4&1a2b3c4d&0&UID265988\Device Parameters.
std::optional<std::string> edid_key_of(std::string_view device_path) {
    constexpr std::string_view kPrefix = "\\\\?\\";
    while (device_path.starts_with(kPrefix)) device_path.remove_prefix(kPrefix.size());
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t hash = device_path.find('#', start);
        parts.push_back(
            device_path.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start));
        if (hash == std::string_view::npos) break;
        start = hash + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    std::string key = "SYSTEM\\CurrentControlSet\\Enum\\";
    key.append(parts[0]).append("\\").append(parts[1]).append("\\").append(parts[2]).append("\\Device Parameters");
    return key;
}

DisplayInfo collect_display(win::Platform& platform, bool include_raw) {
    // Only an error from the active-path search fails the section. An error from the all-paths
    // search leaves the panel empty and ends in "no internal panel found".
    auto active = find_internal_panel(platform.display, win::kQdcOnlyActivePaths);
    if (!active) return failed(ProbeStatus::Error, active.error());
    std::optional<InternalPanel> panel = std::move(*active);
    if (!panel) {
        // A panel that is switched off (lid closed, external screen only) is only in the full list.
        auto all = find_internal_panel(platform.display, win::kQdcAllPaths);
        if (all) panel = std::move(*all);
        if (!panel) return failed(ProbeStatus::Unavailable, kNoPanel);
    }

    const auto raw = read_edid_value(platform.registry, panel->device_path);
    // Encodes lazily, and only when raw output was asked for and EDID bytes exist, cut to
    // kRawEdidCap.
    const auto raw_text = [&]() -> std::optional<std::string> {
        if (!include_raw || !raw) return std::nullopt;
        return base::encode_raw_base64(*raw, kRawEdidCap);
    };
    // A missing EDID becomes an error result, so the two failure cases share one path below.
    auto edid =
        raw ? parse_edid(*raw) : base::Result<EdidInfo, std::string>(base::make_err(std::string(kEdidNotFound)));

    if (!edid) {
        // With a mode, a failed EDID still gives an Ok record, with the EDID error kept as its
        // reason.
        if (!panel->mode) return failed(ProbeStatus::Error, edid.error());
        DisplayInfo info;
        info.status = ProbeStatus::Ok;
        info.reason = make_reason(edid.error());
        info.width = panel->mode->first;
        info.height = panel->mode->second;
        info.refresh_hz = rounded_rate(panel->refresh);
        info.raw_edid = raw_text();
        return info;
    }

    DisplayInfo info;
    info.status = ProbeStatus::Ok;
    // The first EDID timing wins, and the panel's mode is used only when the EDID lists none.
    if (!edid->timings.empty()) {
        info.width = edid->timings.front().width;
        info.height = edid->timings.front().height;
    } else if (panel->mode) {
        info.width = panel->mode->first;
        info.height = panel->mode->second;
    }
    info.refresh_hz = panel_refresh(edid->timings, *panel);
    info.panel_manufacturer = edid->manufacturer;
    info.panel_id = panel_id(*edid);
    info.panel_serial = panel_serial(*edid);
    info.raw_edid = raw_text();
    return info;
}

}  // namespace zorvan::scanner
