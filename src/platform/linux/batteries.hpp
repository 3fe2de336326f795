#pragma once
// The machine's batteries as the battery class shows them: every kernel power supply of type
// Battery that powers the machine is a member of the battery interface class, with the
// interface path an ACPI battery has ("\\?\ACPI#PNP0C0A#BAT0#{72631e54-...}"). Opening that path
// gives a device that answers the battery requests from the supply's readings, read afresh at
// every request.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/device_class_provider.hpp"
#include "platform/linux/device_opener.hpp"

namespace zorvan::win::linux_backend {

// The interface path of a supply, and the supply's name in such a path (none for a path of
// another form).
std::u16string battery_interface_path(std::string_view supply_name);
std::optional<std::string> battery_name_in_path(std::u16string_view path);

class SystemBatteries final : public DeviceClassProvider {
public:
    Guid setup_class() const override { return kGuidDevclassBattery; }
    std::optional<Guid> interface_class() const override { return kGuidDevclassBattery; }
    std::vector<DeviceMember> list(const SysRoot& root) override;
};

class BatteryOpener final : public DeviceOpener {
public:
    bool claims(std::u16string_view path) const override;
    SysResult<std::unique_ptr<OpenedDevice>> open(const SysRoot& root, const OpenRequest& request) override;
};

}  // namespace zorvan::win::linux_backend
