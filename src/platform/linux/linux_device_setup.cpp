#include "platform/linux/linux_device_setup.hpp"

namespace zorvan::win::linux_backend {

bool LinuxDeviceSetup::known(DevInfoSet set) {
    if (sets_.find(set, HandleKind::DeviceInfoSet) != nullptr) return true;
    set_last_error(kErrorInvalidHandle);
    return false;
}

OpenHandles LinuxDeviceSetup::open_handles() const {
    std::lock_guard lock(mutex_);
    return sets_.open_handles();
}

DevInfoSet LinuxDeviceSetup::get_class_devs(const Guid*, const char16_t*, std::uint32_t) {
    std::lock_guard lock(mutex_);
    return sets_.open(HandleKind::DeviceInfoSet);
}

bool LinuxDeviceSetup::enum_device_interfaces(DevInfoSet set, const Guid&, std::uint32_t, DeviceInterfaceData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorNoMoreItems);
    return false;
}

bool LinuxDeviceSetup::get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData&, std::span<std::uint8_t>,
                                                   std::uint32_t*, DevInfoData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return false;
}

bool LinuxDeviceSetup::enum_device_info(DevInfoSet set, std::uint32_t, DevInfoData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorNoMoreItems);
    return false;
}

bool LinuxDeviceSetup::get_device_registry_property(DevInfoSet set, const DevInfoData&, std::uint32_t, std::uint32_t*,
                                                    std::span<std::uint8_t>, std::uint32_t*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return false;
}

RegKey LinuxDeviceSetup::open_dev_reg_key(DevInfoSet set, const DevInfoData&, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return kInvalidHandle;
}

bool LinuxDeviceSetup::destroy_device_info_list(DevInfoSet set) {
    std::lock_guard lock(mutex_);
    if (!known(set)) return false;
    sets_.close(set, HandleKind::DeviceInfoSet);
    return true;
}

}  // namespace zorvan::win::linux_backend
