#pragma once
// One class of devices the Linux backend lists through the device-list calls (SetupAPI): the
// display adapters, the batteries, the disks. A provider reads its members under the root when
// a list is asked for (get_class_devs); the list keeps them until it is destroyed. Providers
// are listed in linux_providers.cpp.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/registry_values.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// A registry key of a device (open_dev_reg_key): its path below HKEY_LOCAL_MACHINE and the
// values the member brings. The list puts those values into the registry under that path when
// it lists the member, so the key opens like any other; a RegistryValueProvider answering the
// path may give further values (or all of them, with `values` left empty).
struct DeviceKey {
    std::u16string path;  // "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-...}\\0000"
    RegValues values;
};

struct DeviceMember {
    // What get_device_interface_detail answers for the member's interface
    // ("\\\\?\\acpi#pnp0c0a#1#{72631e54-...}"); empty for a member listed by its setup class only.
    std::u16string interface_path;
    // SPDRP_* property -> its registry type and bytes (get_device_registry_property).
    std::map<std::uint32_t, RegValue> properties;
    std::optional<DeviceKey> driver_key;  // DIREG_DRV
    std::optional<DeviceKey> device_key;  // DIREG_DEV
};

class DeviceClassProvider {
public:
    virtual ~DeviceClassProvider() = default;

    // The setup class of the members (SP_DEVINFO_DATA.ClassGuid): a list asked for without
    // DIGCF_DEVICEINTERFACE by this class holds them.
    virtual Guid setup_class() const = 0;

    // The interface class the members expose, if any: a list asked for with
    // DIGCF_DEVICEINTERFACE by this class holds the members that have an interface path.
    virtual std::optional<Guid> interface_class() const = 0;

    // The members present now, read under the root, in the order the list gives them.
    virtual std::vector<DeviceMember> list(const SysRoot& root) = 0;
};

}  // namespace zorvan::win::linux_backend
