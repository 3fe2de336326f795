#pragma once
// The monitors' registry keys, where Windows keeps each monitor's EDID:
// HKLM\SYSTEM\CurrentControlSet\Enum\DISPLAY\{model}\{instance}\Device Parameters, value
// "EDID". Every connected connector under /sys/class/drm is one monitor: its model and instance
// are those of its device path (drm_connectors), and its EDID the bytes the connector holds.
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/registry_value_provider.hpp"

namespace zorvan::win::linux_backend {

class MonitorEdids final : public RegistryValueProvider {
public:
    std::u16string prefix() const override { return u"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY"; }
    std::optional<RegValues> key(const SysRoot& root, std::u16string_view below) override;
    std::vector<std::u16string> subkeys(const SysRoot& root, std::u16string_view below) override;
};

}  // namespace zorvan::win::linux_backend
