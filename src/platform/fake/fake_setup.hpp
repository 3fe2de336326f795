#pragma once
// Scripted SetupAPI device lists: device-interface paths per interface class, devices per setup
// class with their registry properties and driver key, and counted information sets.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_registry.hpp"
#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

struct FakeDevNode {
    // SPDRP_* property -> (registry type, raw bytes).
    std::map<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint8_t>>> properties;
    // Path of the driver key under HKEY_LOCAL_MACHINE in the fake registry; none: no key.
    std::optional<std::string> driver_key;

    FakeDevNode& text(std::uint32_t property, std::string_view value);                        // REG_SZ
    FakeDevNode& multi_text(std::uint32_t property, const std::vector<std::string>& values);  // REG_MULTI_SZ
};

// One SetupDiGetDeviceInterfaceDetailW call as it came in.
struct DetailCall {
    std::size_t detail_size = 0;  // bytes offered
    std::uint32_t cb_size = 0;    // the record's cbSize field (0 when fewer than four bytes)
    bool asked_required_size = false;
    bool asked_device = false;
};

class FakeDeviceSetup final : public DeviceSetup {
public:
    explicit FakeDeviceSetup(FakeRegistry& registry) : registry_(registry) {}

    // A member of the interface class; asking for its detail fails with detail_error when not 0.
    void add_interface(const Guid& interface_class, std::string_view path, std::uint32_t detail_error = 0);
    void add_device(const Guid& setup_class, FakeDevNode device);
    // get_class_devs for this class fails with the code.
    void fail_class(const Guid& guid, std::uint32_t error);
    // enum_device_interfaces fails with the code from this index on, although members remain.
    void fail_interface_enumeration_at(std::uint32_t index, std::uint32_t error);
    std::vector<DetailCall> detail_calls() const;
    // Information sets got and not destroyed yet.
    OpenHandles open_handles() const;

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

private:
    struct Interface {
        Guid guid;
        std::u16string path;
        std::uint32_t detail_error = 0;
    };
    struct Set {
        std::vector<Interface> interfaces;
        std::vector<std::pair<Guid, FakeDevNode>> devices;
    };
    // The set a handle names; null with last error ERROR_INVALID_HANDLE.
    const Set* find_set(DevInfoSet set) const;

    FakeRegistry& registry_;
    mutable std::mutex mutex_;
    std::vector<Interface> interfaces_;
    std::vector<std::pair<Guid, FakeDevNode>> devices_;
    std::vector<std::pair<Guid, std::uint32_t>> failures_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> enumeration_failure_;  // index, error
    std::vector<DetailCall> detail_calls_;
    HandleTable<Set> sets_;
};

}  // namespace zorvan::win::fake
