#pragma once
// The display configuration on the Linux backend: no paths yet.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxDisplayConfig final : public DisplayConfig {
public:
    // The connectors are under /sys/class/drm of the root.
    explicit LinuxDisplayConfig(const SysRoot& root) : root_(root) {}
    std::int32_t get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                 std::uint32_t* num_mode_elements) override;
    std::int32_t query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                      DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                      DisplayConfigModeInfo* modes) override;
    std::int32_t display_config_get_device_info(std::span<std::uint8_t> packet) override;

private:
    [[maybe_unused]] const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
