/*
 * Implements SetupAPI device lists over the device class providers. get_class_devs gathers members
 * from the providers that answer the asked class, writes their key values into the registry and
 * stores the members under a new handle. Every other call finds the set by handle under the mutex.
 * Members are addressed by 1-based positions: dev_inst in device records, and the reserved field
 * in interface records.
 */
#include "platform/linux/linux_device_setup.hpp"

#include "platform/buffer_reply.hpp"
#include "platform/device_set_reply.hpp"

namespace zorvan::win::linux_backend {

// The lock keeps the table from being read while another thread opens or closes a set.
OpenHandles LinuxDeviceSetup::open_handles() const {
    std::lock_guard lock(mutex_);
    return sets_.open_handles();
}

// Every caller holds mutex_ for as long as it uses the returned pointer.
const LinuxDeviceSetup::Set* LinuxDeviceSetup::find_set(DevInfoSet set) const {
    const Set* s = sets_.find(set, HandleKind::DeviceInfoSet);
    if (s == nullptr) set_last_error(kErrorInvalidHandle);
    return s;
}

const LinuxDeviceSetup::Member* LinuxDeviceSetup::member_of(const Set& set, const DevInfoData& device) {
    // dev_inst counts from 1, so 0 and anything past the size are refused; dev_inst 3 names
    // set[2].
    if (device.dev_inst == 0 || device.dev_inst > set.size()) {
        set_last_error(kErrorInvalidParameter);
        return nullptr;
    }
    return &set[device.dev_inst - 1];
}

DevInfoSet LinuxDeviceSetup::get_class_devs(const Guid* class_guid, const char16_t*, std::uint32_t flags) {
    // The members are read before the lock is taken: providers read files.
    const bool by_interface = (flags & kDigcfDeviceInterface) != 0;
    Set members;
    for (const auto& provider : providers_) {
        const std::optional<Guid> interface_class = provider->interface_class();
        // A null class takes every provider. When asking by interface, a provider without an
        // interface class never matches, since an empty optional compares unequal to any Guid.
        const bool asked = class_guid == nullptr ||
                           (by_interface ? interface_class == *class_guid : provider->setup_class() == *class_guid);
        if (!asked) continue;
        for (auto& device : provider->list(root_)) {
            // In interface mode, devices without an interface path are dropped, so every member of
            // such a set has one.
            if (by_interface && device.interface_path.empty()) continue;
            members.push_back({provider->setup_class(), interface_class, std::move(device)});
        }
    }
    // A listed device's keys hold the values it brings, so they open like any other key.
    for (const auto& member : members) {
        for (const auto* key : {&member.device.driver_key, &member.device.device_key}) {
            // Each new list writes again the values its members bring, under each key's path.
            if (*key && !(*key)->values.empty()) registry_.set_key_values((*key)->path, (*key)->values);
        }
    }
    std::lock_guard lock(mutex_);
    return sets_.open(HandleKind::DeviceInfoSet, std::move(members));
}

bool LinuxDeviceSetup::enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                              DeviceInterfaceData* data) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr || !check_record_size(data, kDeviceInterfaceDataSize)) return false;
    // index counts only members with an interface path of the asked class, while reserved keeps
    // the member's 1-based place in the whole set. With members A (no path), B and C, index 1
    // gives C with reserved 3.
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < s->size(); ++i) {
        const Member& m = (*s)[i];
        if (m.device.interface_path.empty() || m.interface_class != interface_guid) continue;
        if (seen++ == index) {
            data->interface_class_guid = interface_guid;
            data->flags = 1;  // SPINT_ACTIVE
            data->reserved = i + 1;
            return true;
        }
    }
    set_last_error(kErrorNoMoreItems);
    return false;
}

bool LinuxDeviceSetup::get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData& data,
                                                   std::span<std::uint8_t> detail, std::uint32_t* required_size,
                                                   DevInfoData* device) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr) return false;
    // reserved comes back from the caller's record, so it is checked against this set again before
    // use.
    if (data.reserved == 0 || data.reserved > s->size() || (*s)[data.reserved - 1].device.interface_path.empty()) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    const Member& member = (*s)[data.reserved - 1];
    if (!reply_interface_detail(member.device.interface_path, detail, required_size)) return false;
    if (device != nullptr) {
        device->class_guid = member.setup_class;
        // dev_inst takes reserved, the same 1-based position member_of reads, so the record names
        // the same member.
        device->dev_inst = static_cast<std::uint32_t>(data.reserved);
    }
    return true;
}

bool LinuxDeviceSetup::enum_device_info(DevInfoSet set, std::uint32_t index, DevInfoData* device) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr || !check_record_size(device, kDevInfoDataSize)) return false;
    // Unlike interface enumeration, index runs over every member, so dev_inst is simply index + 1.
    if (index >= s->size()) {
        set_last_error(kErrorNoMoreItems);
        return false;
    }
    device->class_guid = (*s)[index].setup_class;
    device->dev_inst = index + 1;
    return true;
}

bool LinuxDeviceSetup::get_device_registry_property(DevInfoSet set, const DevInfoData& device, std::uint32_t property,
                                                    std::uint32_t* type, std::span<std::uint8_t> buffer,
                                                    std::uint32_t* required_size) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    const Member* member = s != nullptr ? member_of(*s, device) : nullptr;
    if (member == nullptr) return false;
    const auto it = member->device.properties.find(property);
    if (it == member->device.properties.end()) {
        set_last_error(kErrorInvalidData);  // what SetupAPI answers for a property the device lacks
        return false;
    }
    // The type is written even when the data then does not fit the buffer.
    if (type != nullptr) *type = it->second.type;
    return reply_or_insufficient_buffer(it->second.data, buffer, required_size);
}

// Scope and profile are ignored; only key_type picks the driver or the hardware key.
RegKey LinuxDeviceSetup::open_dev_reg_key(DevInfoSet set, const DevInfoData& device, std::uint32_t, std::uint32_t,
                                          std::uint32_t key_type, std::uint32_t sam) {
    std::optional<std::u16string> path;
    {
        std::lock_guard lock(mutex_);
        const Set* s = find_set(set);
        const Member* member = s != nullptr ? member_of(*s, device) : nullptr;
        if (member == nullptr) return kInvalidHandle;
        const std::optional<DeviceKey>* key = key_type == kDiregDrv   ? &member->device.driver_key
                                              : key_type == kDiregDev ? &member->device.device_key
                                                                      : nullptr;
        if (key == nullptr) {
            set_last_error(kErrorInvalidParameter);
            return kInvalidHandle;
        }
        // The path is copied inside the lock so no member is touched after release, when another
        // thread could destroy the set.
        if (*key) path = (*key)->path;
    }
    if (!path) {
        set_last_error(kErrorKeyDoesNotExist);
        return kInvalidHandle;
    }
    // The registry is asked without this group's lock held.
    RegKey opened = 0;
    // Keys open relative to HKEY_LOCAL_MACHINE, and a failing status becomes the last error.
    if (auto status = registry_.open_key(kHkeyLocalMachine, path->c_str(), 0, sam, &opened); status != 0) {
        set_last_error(static_cast<std::uint32_t>(status));
        return kInvalidHandle;
    }
    return opened;
}

bool LinuxDeviceSetup::destroy_device_info_list(DevInfoSet set) {
    std::lock_guard lock(mutex_);
    // Closing under the lock keeps other calls from using the set while it is removed.
    if (!sets_.close(set, HandleKind::DeviceInfoSet)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace zorvan::win::linux_backend
