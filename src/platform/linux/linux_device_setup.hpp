#pragma once
// Device lists (SetupAPI) on the Linux backend: valid sets without members.
#include <mutex>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxDeviceSetup final : public DeviceSetup {
public:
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
    bool known(DevInfoSet set);
    mutable std::mutex mutex_;
    HandleTable<> sets_;
};

}  // namespace zorvan::win::linux_backend
