#pragma once
// Scripted display configuration: one topology (paths and modes) per query flag value, and the
// target names DisplayConfigGetDeviceInfo answers per adapter and target id.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::fake {

struct FakeTopology {
    std::vector<DisplayConfigPathInfo> paths;
    std::vector<DisplayConfigModeInfo> modes;
    std::int32_t sizes_error = 0;  // GetDisplayConfigBufferSizes answers this when not 0
    std::int32_t query_error = 0;  // QueryDisplayConfig answers this when not 0
};

class FakeDisplayConfig final : public DisplayConfig {
public:
    void set_topology(std::uint32_t flags, FakeTopology topology);  // no topology: none listed
    void set_target_name(Luid adapter, std::uint32_t target_id, std::string_view device_path,
                         std::uint32_t output_technology = kOutputTechnologyInternal, std::int32_t error = 0);

    std::int32_t get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                 std::uint32_t* num_mode_elements) override;
    std::int32_t query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                      DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                      DisplayConfigModeInfo* modes) override;
    std::int32_t display_config_get_device_info(std::span<std::uint8_t> packet) override;

private:
    struct Name {
        std::u16string path;
        std::uint32_t technology = 0;
        std::int32_t error = 0;
    };
    std::mutex mutex_;
    std::map<std::uint32_t, FakeTopology> topologies_;
    std::map<std::tuple<std::uint32_t, std::int32_t, std::uint32_t>, Name> names_;
};

}  // namespace zorvan::win::fake
