#pragma once
// The display configuration on the Linux backend, from the kernel's connectors
// (/sys/class/drm under the root). Every connector of a card is a path of that card's adapter
// (adapter id: the card number + 1; target id: the connector's place among the card's), its
// target available when something is connected, its output technology by the connector kind.
// The active paths are the connected connectors a display controller drives; their source
// mode and refresh rate come from kernel mode setting when the card's device node can be
// opened, and are left out when it cannot. A target's name is its monitor's device path, whose
// registry key holds the connector's EDID (monitor_edids).
#include <vector>

#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxDisplayConfig final : public DisplayConfig {
public:
    explicit LinuxDisplayConfig(const SysRoot& root) : root_(root) {}
    std::int32_t get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                 std::uint32_t* num_mode_elements) override;
    std::int32_t query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                      DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                      DisplayConfigModeInfo* modes) override;
    std::int32_t display_config_get_device_info(std::span<std::uint8_t> packet) override;

private:
    struct Topology {
        std::vector<DisplayConfigPathInfo> paths;
        std::vector<DisplayConfigModeInfo> modes;
    };
    // The paths and modes the flags ask for; none for flags the call refuses.
    std::optional<Topology> topology(std::uint32_t flags) const;

    const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
