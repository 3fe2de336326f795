#include "platform/linux/linux_display_config.hpp"

namespace zorvan::win::linux_backend {

std::int32_t LinuxDisplayConfig::get_display_config_buffer_sizes(std::uint32_t, std::uint32_t* num_path_elements,
                                                                 std::uint32_t* num_mode_elements) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    *num_path_elements = 0;
    *num_mode_elements = 0;
    return 0;
}

std::int32_t LinuxDisplayConfig::query_display_config(std::uint32_t, std::uint32_t* num_path_elements,
                                                      DisplayConfigPathInfo*, std::uint32_t* num_mode_elements,
                                                      DisplayConfigModeInfo*) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    *num_path_elements = 0;
    *num_mode_elements = 0;
    return 0;
}

std::int32_t LinuxDisplayConfig::display_config_get_device_info(std::span<std::uint8_t>) {
    return static_cast<std::int32_t>(kErrorInvalidParameter);  // no adapter or target exists
}

}  // namespace zorvan::win::linux_backend
