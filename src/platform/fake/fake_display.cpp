/*
 * Answers display-configuration queries from scripted state: topologies keyed by the query flag
 * value, and target names keyed by adapter LUID parts plus target id. A test fills both maps with
 * set_topology and set_target_name. The sizes call and the query call read the same topology for a
 * flag value, so a caller that sizes its arrays from the first call passes the capacity check in
 * the second. The device-info call parses a little-endian request packet, looks up a name from its
 * header and writes the answer into the same packet. One mutex guards both maps.
 */
#include "platform/fake/fake_display.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/display_config_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

void FakeDisplayConfig::set_topology(std::uint32_t flags, FakeTopology topology) {
    std::lock_guard lock(mutex_);
    // Replaces any topology already stored for the same flags.
    topologies_[flags] = std::move(topology);
}

void FakeDisplayConfig::set_target_name(Luid adapter, std::uint32_t target_id, std::string_view device_path,
                                        std::uint32_t output_technology, std::int32_t error) {
    std::lock_guard lock(mutex_);
    // The adapter's high part is kept as the signed middle of the key, the same form the
    // device-info call builds from the packet.
    names_[{adapter.low_part, adapter.high_part, target_id}] =
        Name{base::to_utf16(device_path), output_technology, error};
}

std::int32_t FakeDisplayConfig::get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                                std::uint32_t* num_mode_elements) {
    std::lock_guard lock(mutex_);
    if (num_path_elements == nullptr || num_mode_elements == nullptr)
        return static_cast<std::int32_t>(kErrorInvalidParameter);
    // operator[] inserts an empty topology for unknown flags, so they report zero paths and zero
    // modes with success.
    const FakeTopology& t = topologies_[flags];
    if (t.sizes_error != 0) return t.sizes_error;
    *num_path_elements = static_cast<std::uint32_t>(t.paths.size());
    *num_mode_elements = static_cast<std::uint32_t>(t.modes.size());
    return 0;
}

std::int32_t FakeDisplayConfig::query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                     DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                                     DisplayConfigModeInfo* modes) {
    std::lock_guard lock(mutex_);
    if (num_path_elements == nullptr || num_mode_elements == nullptr)
        return static_cast<std::int32_t>(kErrorInvalidParameter);
    const FakeTopology& t = topologies_[flags];
    if (t.query_error != 0) return t.query_error;
    // Both capacities are checked before anything is copied. For example, a topology with 3 paths
    // and a caller count of 2 fails, leaving the caller's arrays and counts untouched.
    if (*num_path_elements < t.paths.size() || *num_mode_elements < t.modes.size()) {
        return static_cast<std::int32_t>(kErrorInsufficientBuffer);
    }
    std::copy(t.paths.begin(), t.paths.end(), paths);
    std::copy(t.modes.begin(), t.modes.end(), modes);
    *num_path_elements = static_cast<std::uint32_t>(t.paths.size());
    *num_mode_elements = static_cast<std::uint32_t>(t.modes.size());
    return 0;
}

std::int32_t FakeDisplayConfig::display_config_get_device_info(std::span<std::uint8_t> packet) {
    namespace header = display_config_device_info_header;
    namespace layout = display_config_target_device_name;
    std::lock_guard lock(mutex_);
    // The header must be present before its type and size can be read.
    if (packet.size() < header::kSize) return static_cast<std::int32_t>(kErrorInvalidParameter);
    const std::uint32_t type = le_u32(packet, header::kTypeAt);
    const std::uint32_t size = le_u32(packet, header::kSizeAt);
    if (type != kDeviceInfoGetTargetName) return static_cast<std::int32_t>(kErrorNotSupported);
    // The declared size must be exactly the target-name layout, and the span must really be that
    // long, because the answer is written up to layout::kSize.
    if (size != layout::kSize || packet.size() < layout::kSize) {
        return static_cast<std::int32_t>(kErrorInvalidParameter);
    }
    // The key is built in the same order set_target_name uses: low part, high part read as signed,
    // then target id.
    const auto key = std::make_tuple(le_u32(packet, header::kAdapterIdLowAt),
                                     static_cast<std::int32_t>(le_u32(packet, header::kAdapterIdHighAt)),
                                     le_u32(packet, header::kIdAt));
    auto it = names_.find(key);
    // A target that was never scripted fails rather than answering with blanks.
    if (it == names_.end()) return static_cast<std::int32_t>(kErrorInvalidParameter);
    if (it->second.error != 0) return it->second.error;
    // Everything past the header is cleared first, so caller bytes cannot show through the answer.
    // The path is then written bounded by kMonitorDevicePathUnits.
    std::fill(packet.begin() + header::kSize, packet.begin() + layout::kSize, 0);
    put_le<std::uint32_t>(packet, layout::kOutputTechnologyAt, it->second.technology);
    put_wide_z(packet.data() + layout::kMonitorDevicePathAt, it->second.path, layout::kMonitorDevicePathUnits);
    return 0;
}

}  // namespace zorvan::win::fake
