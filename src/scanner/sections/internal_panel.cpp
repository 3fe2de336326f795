/*
 * Finds the first built-in display output in the current display configuration.
 * find_internal_panel asks for the path and mode array sizes, fills both arrays, and walks the
 * paths in order, keeping only available targets whose output technology is built in. For each
 * candidate, target_device_path builds a target-name request packet by hand and reads back the
 * monitor device path; a target that does not answer is passed over. The source mode and refresh
 * rate are filled in only when the caller asked for active paths.
 */
#include "scanner/sections/internal_panel.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.hpp"
#include "platform/display_config_records.hpp"
#include "platform/le_bytes.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

bool is_built_in(std::uint32_t technology) {
    return technology == win::kOutputTechnologyInternal || technology == win::kOutputTechnologyLvds ||
           technology == win::kOutputTechnologyDisplayPortEmbedded || technology == win::kOutputTechnologyUdiEmbedded;
}

// DisplayConfigGetDeviceInfo for the target's name; its monitor device path, or none when the
// request fails.
std::optional<std::string> target_device_path(win::DisplayConfig& display, const win::DisplayConfigPathTarget& t) {
    namespace header = win::display_config_device_info_header;
    namespace layout = win::display_config_target_device_name;
    // Zeroed so every field not set below goes out as zero; the size field carries the whole
    // packet length.
    std::array<std::uint8_t, layout::kSize> packet{};
    win::put_le<std::uint32_t>(packet, header::kTypeAt, win::kDeviceInfoGetTargetName);
    win::put_le<std::uint32_t>(packet, header::kSizeAt, static_cast<std::uint32_t>(layout::kSize));
    win::put_le<std::uint32_t>(packet, header::kAdapterIdLowAt, t.adapter_id.low_part);
    // The signed high part is cast to uint32, which keeps its bit pattern.
    win::put_le<std::uint32_t>(packet, header::kAdapterIdHighAt, static_cast<std::uint32_t>(t.adapter_id.high_part));
    win::put_le<std::uint32_t>(packet, header::kIdAt, t.id);
    if (display.display_config_get_device_info(packet) != 0) return std::nullopt;
    // The path field is kMonitorDevicePathUnits UTF-16 units, so the byte span is twice that
    // count.
    const std::u16string units = base::utf16le_units(
        std::span(packet).subspan(layout::kMonitorDevicePathAt, layout::kMonitorDevicePathUnits * 2));
    return base::wide_to_string(units, layout::kMonitorDevicePathUnits);
}

}  // namespace

base::Result<std::optional<InternalPanel>, std::string> find_internal_panel(win::DisplayConfig& display,
                                                                            std::uint32_t flags) {
    std::uint32_t path_count = 0;
    std::uint32_t mode_count = 0;
    if (const auto status = display.get_display_config_buffer_sizes(flags, &path_count, &mode_count); status != 0) {
        return base::make_err(win32_error_text("GetDisplayConfigBufferSizes", static_cast<std::uint32_t>(status)));
    }
    std::vector<win::DisplayConfigPathInfo> paths(path_count);
    std::vector<win::DisplayConfigModeInfo> modes(mode_count);
    // The query may report fewer entries than were allocated, so the returned counts, not the
    // vector sizes, bound the walk.
    std::uint32_t paths_returned = path_count;
    std::uint32_t modes_returned = mode_count;
    if (const auto status =
            display.query_display_config(flags, &paths_returned, paths.data(), &modes_returned, modes.data());
        status != 0) {
        return base::make_err(win32_error_text("QueryDisplayConfig", static_cast<std::uint32_t>(status)));
    }
    // Taking the smaller of returned and allocated keeps indexes inside the vectors even if a
    // count came back larger.
    const std::size_t walked = std::min<std::size_t>(paths_returned, paths.size());
    const std::size_t mode_limit = std::min<std::size_t>(modes_returned, modes.size());
    for (std::size_t i = 0; i < walked; ++i) {
        const auto& target = paths[i].target_info;
        if (!is_built_in(target.output_technology) || target.target_available == 0) continue;
        auto device_path = target_device_path(display, target);
        // A failed name request skips this target and moves on to the next path instead of failing
        // the whole search.
        if (!device_path) continue;

        InternalPanel panel{std::move(*device_path), std::nullopt, 0};
        const std::uint32_t index = paths[i].source_info.mode_info_idx;
        // The mode index is used only when it is inside the returned modes and names a source
        // mode.
        if (flags == win::kQdcOnlyActivePaths && index < mode_limit &&
            modes[index].info_type == win::kModeInfoTypeSource) {
            panel.mode = std::pair{modes[index].source_mode.width, modes[index].source_mode.height};
            const win::Rational rate = target.refresh_rate;
            // A zero denominator gives 0.0 instead of a division by zero; 60000/1000 gives 60.0.
            panel.refresh = rate.denominator == 0 ? 0.0 : static_cast<double>(rate.numerator) / rate.denominator;
        }
        return std::optional<InternalPanel>(std::move(panel));
    }
    // An empty optional means no path qualified, which callers can tell apart from an error.
    return std::optional<InternalPanel>{};
}

}  // namespace zorvan::scanner
