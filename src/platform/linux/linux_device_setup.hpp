#pragma once
// Device lists (SetupAPI) on the Linux backend. A list asks the device class providers that
// answer its class for their members, read under the root at that moment; with no provider
// for the class it is a valid list without members, as on a Windows machine without such
// devices. A member's driver and hardware keys open in the Linux registry.
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/linux/device_class_provider.hpp"
#include "platform/linux/linux_registry.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxDeviceSetup final : public DeviceSetup {
public:
    // The providers must outlive the group.
    LinuxDeviceSetup(const SysRoot& root, std::span<const std::unique_ptr<DeviceClassProvider>> providers,
                     LinuxRegistry& registry)
        : root_(root), providers_(providers), registry_(registry) {}

    DevInfoSet get_class_devs(const Guid* class_guid, const char16_t* enumerator, std::uint32_t flags) override;
    bool enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                DeviceInterfaceData* data) override;
    bool get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData& data, std::span<std::uint8_t> detail,
                                     std::uint32_t* required_size, DevInfoData* device) override;
    bool enum_device_info(DevInfoSet set, std::uint32_t index, DevInfoData* device) override;
    bool get_device_registry_property(DevInfoSet set, const DevInfoData& device, std::uint32_t property,
                                      std::uint32_t* type, std::span<std::uint8_t> buffer,
                                      std::uint32_t* required_size) override;
    RegKey open_dev_reg_key(DevInfoSet set, const DevInfoData& device, std::uint32_t scope, std::uint32_t profile,
                            std::uint32_t key_type, std::uint32_t sam) override;
    bool destroy_device_info_list(DevInfoSet set) override;
    OpenHandles open_handles() const;

private:
    struct Member {
        Guid setup_class;
        std::optional<Guid> interface_class;
        DeviceMember device;
    };
    using Set = std::vector<Member>;

    // The set a handle names; null with ERROR_INVALID_HANDLE.
    const Set* find_set(DevInfoSet set) const;
    // The member a device record names (dev_inst counts from 1); null with
    // ERROR_INVALID_PARAMETER.
    static const Member* member_of(const Set& set, const DevInfoData& device);

    const SysRoot& root_;
    std::span<const std::unique_ptr<DeviceClassProvider>> providers_;
    LinuxRegistry& registry_;
    mutable std::mutex mutex_;
    HandleTable<Set> sets_;
};

}  // namespace zorvan::win::linux_backend
