/*
 * Builds a Windows-style display configuration from the DRM connectors under the root, listing
 * them again on every call. `topology` turns the flags into paths, plus source modes for active
 * connectors whose mode is known. The two query calls report or copy what it builds.
 * `display_config_get_device_info` finds one connector by adapter and target id and fills in its
 * target-name packet. Target ids come from `with_target_ids` in each call, so an id handed out by
 * one call names the same connector in the next only while the connector listing is unchanged.
 */
#include "platform/linux/linux_display_config.hpp"

#include <algorithm>
#include <map>

#include "base/text.hpp"
#include "platform/display_config_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/linux/drm_connectors.hpp"
#include "platform/linux/drm_modes.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::uint32_t kQdcDatabaseCurrent = 0x4;
constexpr std::uint32_t kPathActive = 0x1;

// The low part is the card number plus one and the high part is 0, so card0 gives {1, 0} and card2
// gives {3, 0}.
Luid adapter_of(const DrmConnector& c) { return Luid{c.card_number + 1, 0}; }

// The connector's target id: its place among its card's connectors, in name order.
std::vector<std::pair<DrmConnector, std::uint32_t>> with_target_ids(std::vector<DrmConnector> connectors) {
    std::vector<std::pair<DrmConnector, std::uint32_t>> out;
    std::map<std::uint32_t, std::uint32_t> next;  // card number -> next target id
    for (auto& c : connectors) {
        // `operator[]` starts each card's counter at 0, so connectors listed as card0:A, card1:B,
        // card0:C get ids 0, 0 and 1.
        const std::uint32_t id = next[c.card_number]++;
        out.emplace_back(std::move(c), id);
    }
    return out;
}

std::int32_t status(std::uint32_t code) { return static_cast<std::int32_t>(code); }

}  // namespace

std::optional<LinuxDisplayConfig::Topology> LinuxDisplayConfig::topology(std::uint32_t flags) const {
    // Flags must equal one of the three accepted values exactly; any other value, including
    // combinations, is refused.
    const bool all = flags == kQdcAllPaths;
    if (!all && flags != kQdcOnlyActivePaths && flags != kQdcDatabaseCurrent) return std::nullopt;
    Topology t;
    std::map<std::string, std::map<std::string, ActiveMode>> modes_by_card;
    for (const auto& [c, target_id] : with_target_ids(list_drm_connectors(root_))) {
        // A connected but disabled connector, or an enabled but disconnected one, is inactive; it
        // appears only when all paths are asked for, and then with no mode.
        const bool active = c.connected && c.enabled;
        if (!all && !active) continue;
        DisplayConfigPathInfo path{};
        path.source_info.adapter_id = adapter_of(c);
        path.source_info.id = target_id;
        path.target_info.adapter_id = adapter_of(c);
        path.target_info.id = target_id;
        path.target_info.output_technology = output_technology(c.kind);
        // Availability follows `connected` alone, unlike activity.
        path.target_info.target_available = c.connected ? 1 : 0;
        if (active) {
            path.flags = kPathActive;
            // Modes are read once per card within this call, so several active connectors on one
            // card share a single `active_modes` read.
            if (!modes_by_card.contains(c.card)) modes_by_card[c.card] = active_modes(root_, c.card);
            const auto& card_modes = modes_by_card[c.card];
            if (const auto m = card_modes.find(c.name); m != card_modes.end()) {
                DisplayConfigModeInfo mode{};
                mode.info_type = kModeInfoTypeSource;
                // The mode carries the same id as the path's source and target.
                mode.id = target_id;
                mode.adapter_id = adapter_of(c);
                mode.source_mode.width = m->second.width;
                mode.source_mode.height = m->second.height;
                // The index is taken before the push, so with two modes already listed this path
                // points at index 2, where its mode lands.
                path.source_info.mode_info_idx = static_cast<std::uint32_t>(t.modes.size());
                path.target_info.refresh_rate = {m->second.refresh_numerator, m->second.refresh_denominator};
                t.modes.push_back(mode);
            }
        }
        t.paths.push_back(path);
    }
    return t;
}

std::int32_t LinuxDisplayConfig::get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                                 std::uint32_t* num_mode_elements) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return status(kErrorInvalidParameter);
    // The topology is rebuilt here, so the counts can differ from what a later
    // `query_display_config` call finds.
    const auto t = topology(flags);
    if (!t) return status(kErrorInvalidParameter);
    *num_path_elements = static_cast<std::uint32_t>(t->paths.size());
    *num_mode_elements = static_cast<std::uint32_t>(t->modes.size());
    return 0;
}

std::int32_t LinuxDisplayConfig::query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                      DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                                      DisplayConfigModeInfo* modes) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return status(kErrorInvalidParameter);
    const auto t = topology(flags);
    if (!t) return status(kErrorInvalidParameter);
    // A connector that appeared since the sizes were asked makes the arrays too small.
    if (*num_path_elements < t->paths.size() || *num_mode_elements < t->modes.size()) {
        return status(kErrorInsufficientBuffer);
    }
    // Null arrays are accepted only when there is nothing to copy into them.
    if ((!t->paths.empty() && paths == nullptr) || (!t->modes.empty() && modes == nullptr)) {
        return status(kErrorInvalidParameter);
    }
    std::copy(t->paths.begin(), t->paths.end(), paths);
    std::copy(t->modes.begin(), t->modes.end(), modes);
    *num_path_elements = static_cast<std::uint32_t>(t->paths.size());
    *num_mode_elements = static_cast<std::uint32_t>(t->modes.size());
    return 0;
}

std::int32_t LinuxDisplayConfig::display_config_get_device_info(std::span<std::uint8_t> packet) {
    namespace header = display_config_device_info_header;
    namespace layout = display_config_target_device_name;
    // The header must fit before its type and size words are read.
    if (packet.size() < header::kSize) return status(kErrorInvalidParameter);
    // Only the target-name request is answered; every other type is reported as not supported.
    if (le_u32(packet, header::kTypeAt) != kDeviceInfoGetTargetName) return status(kErrorNotSupported);
    // The declared size must equal the target-name layout exactly, and the buffer must hold that
    // much.
    if (le_u32(packet, header::kSizeAt) != layout::kSize || packet.size() < layout::kSize) {
        return status(kErrorInvalidParameter);
    }
    // The high word is reinterpreted as signed to rebuild the LUID that `adapter_of` produces.
    const Luid adapter{le_u32(packet, header::kAdapterIdLowAt),
                       static_cast<std::int32_t>(le_u32(packet, header::kAdapterIdHighAt))};
    const std::uint32_t target = le_u32(packet, header::kIdAt);
    // Ids are numbered the same way as in `topology`, so the ids that `query_display_config` hands
    // out resolve here.
    for (const auto& [c, target_id] : with_target_ids(list_drm_connectors(root_))) {
        if (adapter_of(c) != adapter || target_id != target) continue;
        // Everything after the header is zeroed first, so any field not written below reads as 0.
        std::fill(packet.begin() + header::kSize, packet.begin() + layout::kSize, 0);
        put_le<std::uint32_t>(packet, layout::kOutputTechnologyAt, output_technology(c.kind));
        put_le<std::uint32_t>(packet, layout::kConnectorInstanceAt, c.kind_number);
        put_wide_z(packet.data() + layout::kMonitorDevicePathAt, base::to_utf16(monitor_device_path(c)),
                   layout::kMonitorDevicePathUnits);
        return 0;
    }
    return status(kErrorInvalidParameter);  // no such adapter or target
}

}  // namespace zorvan::win::linux_backend
