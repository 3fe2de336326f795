/*
 * Implements a scripted device-setup service. Tests register interfaces, devices with registry
 * properties, per-class failures and an enumeration failure index, and get_class_devs copies the
 * matching entries into a Set kept in a HandleTable. Later calls find the Set by its handle and
 * name a member by a 1-based number held in DeviceInterfaceData::reserved or
 * DevInfoData::dev_inst, which each lookup range-checks. Entries added after a set is opened do
 * not appear in that set. open_dev_reg_key resolves a device's driver key path through registry_.
 */
#include "platform/fake/fake_setup.hpp"

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/device_set_reply.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

FakeDevNode& FakeDevNode::text(std::uint32_t property, std::string_view value) {
    // The value is stored as REG_SZ bytes; a later text or multi_text for the same property
    // replaces it, and returning *this lets calls chain.
    properties[property] = {kRegSz, wide_bytes_z(base::to_utf16(value))};
    return *this;
}

FakeDevNode& FakeDevNode::multi_text(std::uint32_t property, const std::vector<std::string>& values) {
    properties[property] = {kRegMultiSz, multi_sz_bytes(values)};
    return *this;
}

void FakeDeviceSetup::add_interface(const Guid& interface_class, std::string_view path, std::uint32_t detail_error) {
    std::lock_guard lock(mutex_);
    // A nonzero detail_error makes get_device_interface_detail fail for this interface only.
    interfaces_.push_back({interface_class, base::to_utf16(path), detail_error});
}

void FakeDeviceSetup::add_device(const Guid& setup_class, FakeDevNode device) {
    std::lock_guard lock(mutex_);
    devices_.emplace_back(setup_class, std::move(device));
}

void FakeDeviceSetup::fail_class(const Guid& guid, std::uint32_t error) {
    std::lock_guard lock(mutex_);
    // Failures are checked in the order they were added, so for a repeated GUID the first one
    // added wins.
    failures_.emplace_back(guid, error);
}

void FakeDeviceSetup::fail_interface_enumeration_at(std::uint32_t index, std::uint32_t error) {
    std::lock_guard lock(mutex_);
    // Only one enumeration failure is kept; a later call replaces it.
    enumeration_failure_ = {index, error};
}

std::vector<DetailCall> FakeDeviceSetup::detail_calls() const {
    std::lock_guard lock(mutex_);
    return detail_calls_;
}

OpenHandles FakeDeviceSetup::open_handles() const {
    std::lock_guard lock(mutex_);
    return sets_.open_handles();
}

const FakeDeviceSetup::Set* FakeDeviceSetup::find_set(DevInfoSet set) const {
    const Set* s = sets_.find(set, HandleKind::DeviceInfoSet);
    // find_set sets kErrorInvalidHandle itself, so its callers only need to return false.
    if (s == nullptr) set_last_error(kErrorInvalidHandle);
    return s;
}

DevInfoSet FakeDeviceSetup::get_class_devs(const Guid* class_guid, const char16_t*, std::uint32_t flags) {
    std::lock_guard lock(mutex_);
    for (const auto& [guid, error] : failures_) {
        // Class failures apply only when a class GUID is given; a null class never matches one.
        if (class_guid != nullptr && guid == *class_guid) {
            set_last_error(error);
            return kInvalidHandle;
        }
    }
    Set s;
    // kDigcfDeviceInterface selects interfaces, otherwise devices are selected; a null class takes
    // all of them.
    if (flags & kDigcfDeviceInterface) {
        for (const auto& i : interfaces_) {
            if (class_guid == nullptr || i.guid == *class_guid) s.interfaces.push_back(i);
        }
    } else {
        for (const auto& d : devices_) {
            if (class_guid == nullptr || d.first == *class_guid) s.devices.push_back(d);
        }
    }
    return sets_.open(HandleKind::DeviceInfoSet, std::move(s));
}

bool FakeDeviceSetup::enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                             DeviceInterfaceData* data) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr || !check_record_size(data, kDeviceInterfaceDataSize)) return false;
    // Every index from the failure index upward fails, so enumeration stops there with that error
    // instead of kErrorNoMoreItems.
    if (enumeration_failure_ && index >= enumeration_failure_->first) {
        set_last_error(enumeration_failure_->second);
        return false;
    }
    // index counts only interfaces of interface_guid, while reserved holds the member's 1-based
    // position in the whole set: with members A, B, A, index 1 for A gives reserved 3.
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < s->interfaces.size(); ++i) {
        if (!(s->interfaces[i].guid == interface_guid)) continue;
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

bool FakeDeviceSetup::get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData& data,
                                                  std::span<std::uint8_t> detail, std::uint32_t* required_size,
                                                  DevInfoData* device) {
    std::lock_guard lock(mutex_);
    // Every call is recorded before any check, including calls that then fail.
    detail_calls_.push_back({detail.size(), detail_cb_size(detail), required_size != nullptr, device != nullptr});
    const Set* s = find_set(set);
    if (s == nullptr) return false;
    // reserved must name a member of this set, from 1 to its size.
    if (data.reserved == 0 || data.reserved > s->interfaces.size()) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    // An empty detail buffer is the size probe; a non-empty one must report
    // kDeviceInterfaceDetailSize through detail_cb_size.
    if (!detail.empty() && detail_cb_size(detail) != kDeviceInterfaceDetailSize) {
        set_last_error(kErrorInvalidUserBuffer);
        return false;
    }
    const Interface& member = s->interfaces[data.reserved - 1];
    if (member.detail_error != 0) {
        set_last_error(member.detail_error);
        return false;
    }
    if (!reply_interface_detail(member.path, detail, required_size)) return false;
    // device is filled only after the detail reply succeeds; its dev_inst reuses the interface's
    // number, which indexes interfaces, not devices.
    if (device != nullptr) {
        device->class_guid = member.guid;
        device->dev_inst = static_cast<std::uint32_t>(data.reserved);
    }
    return true;
}

bool FakeDeviceSetup::enum_device_info(DevInfoSet set, std::uint32_t index, DevInfoData* device) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr || !check_record_size(device, kDevInfoDataSize)) return false;
    if (index >= s->devices.size()) {
        set_last_error(kErrorNoMoreItems);
        return false;
    }
    device->class_guid = s->devices[index].first;
    // dev_inst is the 1-based index, so 0 never names a device.
    device->dev_inst = index + 1;
    return true;
}

bool FakeDeviceSetup::get_device_registry_property(DevInfoSet set, const DevInfoData& device, std::uint32_t property,
                                                   std::uint32_t* type, std::span<std::uint8_t> buffer,
                                                   std::uint32_t* required_size) {
    std::lock_guard lock(mutex_);
    const Set* s = find_set(set);
    if (s == nullptr) return false;
    if (device.dev_inst == 0 || device.dev_inst > s->devices.size()) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    const auto& props = s->devices[device.dev_inst - 1].second.properties;
    auto it = props.find(property);
    if (it == props.end()) {
        set_last_error(kErrorInvalidData);  // what SetupAPI answers for a property the device lacks
        return false;
    }
    const auto& [t, bytes] = it->second;
    // type is written before the reply, so it is set even when the buffer proves too small.
    if (type != nullptr) *type = t;
    return reply_or_insufficient_buffer(bytes, buffer, required_size);
}

RegKey FakeDeviceSetup::open_dev_reg_key(DevInfoSet set, const DevInfoData& device, std::uint32_t, std::uint32_t,
                                         std::uint32_t key_type, std::uint32_t sam) {
    std::optional<std::string> path;
    {
        std::lock_guard lock(mutex_);
        const Set* s = find_set(set);
        if (s == nullptr) return kInvalidHandle;
        if (device.dev_inst == 0 || device.dev_inst > s->devices.size()) {
            set_last_error(kErrorInvalidParameter);
            return kInvalidHandle;
        }
        // Only kDiregDrv resolves; any other key type, or a device without driver_key, fails with
        // kErrorKeyDoesNotExist.
        if (key_type == kDiregDrv) path = s->devices[device.dev_inst - 1].second.driver_key;
    }
    // The registry is opened after mutex_ is released, so the lock is never held across the
    // registry call.
    if (!path) {
        set_last_error(kErrorKeyDoesNotExist);
        return kInvalidHandle;
    }
    RegKey key = 0;
    const std::u16string wide = base::to_utf16(*path);
    // The driver key is opened under kHkeyLocalMachine with the caller's access rights; a nonzero
    // status becomes the last error.
    if (auto status = registry_.open_key(kHkeyLocalMachine, wide.c_str(), 0, sam, &key); status != 0) {
        set_last_error(static_cast<std::uint32_t>(status));
        return kInvalidHandle;
    }
    return key;
}

bool FakeDeviceSetup::destroy_device_info_list(DevInfoSet set) {
    std::lock_guard lock(mutex_);
    if (!sets_.close(set, HandleKind::DeviceInfoSet)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace zorvan::win::fake
