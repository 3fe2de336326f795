/*
 * Presents each kernel power supply that is a system battery both as a battery-class member and as
 * an openable device. battery_interface_path wraps a supply name in a fixed prefix and suffix, and
 * battery_name_in_path takes it back out; listing, claiming and opening all rely on that round
 * trip. An opened BatteryDevice keeps its supply and rereads the readings on every request.
 */
#include "platform/linux/batteries.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/battery_class_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/linux/battery_records.hpp"
#include "platform/linux/power_supplies.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {

// The two fixed pieces of every battery interface path; only the supply name between them varies.
constexpr std::u16string_view kPathStart = u"\\\\?\\ACPI#PNP0C0A#";
constexpr std::u16string_view kPathEnd = u"#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}";

// The system battery of that name, whatever the case of the letters asked for.
std::optional<PowerSupply> find_battery(const SysRoot& root, std::string_view name) {
    // The supply list is read afresh on each call, so a battery removed since its path was built
    // is not found.
    for (auto& supply : list_power_supplies(root)) {
        if (is_system_battery(supply) && base::ascii_iequal(supply.name, name)) return supply;
    }
    return std::nullopt;
}

bool on_external_power(const SysRoot& root) {
    for (const auto& supply : list_power_supplies(root)) {
        // A missing online attribute counts as offline; one external supply that is online is
        // enough.
        if (is_external_power(supply) && supply_number(root, supply, "online").value_or(0) == 1) return true;
    }
    return false;
}

class BatteryDevice final : public OpenedDevice {
public:
    BatteryDevice(const SysRoot& root, PowerSupply supply) : root_(root), supply_(std::move(supply)) {}

    bool device_io_control(std::uint32_t code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                           std::uint32_t* bytes_returned) override {
        *bytes_returned = 0;
        // The input is read whole first: the caller may pass one buffer both ways.
        const std::vector<std::uint8_t> in(input.begin(), input.end());
        // Readings and tag are taken before the code is examined, so every request sees the
        // battery as it is at that moment.
        const BatteryReadings readings = read_battery(root_, supply_);
        const std::uint32_t tag = battery_tag(supply_, readings);
        switch (code) {
            case kIoctlBatteryQueryTag: {
                namespace layout = battery_query_tag;
                // Input shorter than the request layout is a parameter error; longer input is
                // accepted.
                if (in.size() < layout::kSize) return fail_with(kErrorInvalidParameter);
                std::vector<std::uint8_t> reply(layout::kSize);
                put_le<std::uint32_t>(reply, layout::kTagAt, tag);
                return answer(reply, output, bytes_returned);
            }
            case kIoctlBatteryQueryInformation: {
                namespace layout = battery_query_information;
                if (in.size() < layout::kSize) return fail_with(kErrorInvalidParameter);
                // A tag that is not the slot's names a battery no longer there.
                if (tag == 0 || le_u32(in, layout::kBatteryTagAt) != tag) return fail_with(kErrorFileNotFound);
                // A level outside the four handled, or a text the kernel does not supply, becomes
                // an invalid-function failure.
                auto reply = information(le_u32(in, layout::kInformationLevelAt), readings);
                if (!reply) return fail_with(kErrorInvalidFunction);
                return answer(*reply, output, bytes_returned);
            }
            case kIoctlBatteryQueryStatus: {
                namespace layout = battery_wait_status;
                if (in.size() < layout::kSize) return fail_with(kErrorInvalidParameter);
                if (tag == 0 || le_u32(in, layout::kBatteryTagAt) != tag) return fail_with(kErrorFileNotFound);
                // External power is judged from all supplies, not just this battery, so any online
                // adapter sets the power-online flag.
                return answer(battery_status_record(readings, on_external_power(root_)), output, bytes_returned);
            }
            default: return fail_with(kErrorInvalidFunction);
        }
    }

private:
    // The reply of one information level; none for a level the battery cannot answer.
    static std::optional<std::vector<std::uint8_t>> information(std::uint32_t level, const BatteryReadings& r) {
        // A missing kernel text makes the level unanswerable rather than producing an empty
        // string.
        const auto text = [](const std::optional<std::string>& t) -> std::optional<std::vector<std::uint8_t>> {
            if (!t) return std::nullopt;
            return wide_bytes_z(base::to_utf16(*t));
        };
        switch (level) {
            case kBatteryInformationLevel: return battery_information_record(r);
            case kBatteryDeviceNameLevel: return text(r.model_name);
            case kBatteryManufactureNameLevel: return text(r.manufacturer);
            case kBatterySerialNumberLevel: return text(r.serial_number);
            default: return std::nullopt;
        }
    }

    // A reply is written whole or not at all.
    static bool answer(const std::vector<std::uint8_t>& reply, std::span<std::uint8_t> output,
                       std::uint32_t* bytes_returned) {
        // A buffer that is too small fails with nothing copied and bytes_returned still 0 from the
        // start of device_io_control.
        if (output.size() < reply.size()) return fail_with(kErrorInsufficientBuffer);
        std::copy(reply.begin(), reply.end(), output.begin());
        *bytes_returned = static_cast<std::uint32_t>(reply.size());
        return true;
    }

    // root_ is a reference, so the SysRoot passed to open must outlive the device.
    const SysRoot& root_;
    PowerSupply supply_;
};

}  // namespace

std::u16string battery_interface_path(std::string_view supply_name) {
    std::u16string path(kPathStart);
    path += base::to_utf16(supply_name);
    path += kPathEnd;
    return path;
}

std::optional<std::string> battery_name_in_path(std::u16string_view path) {
    // The path must be strictly longer than the two pieces together, so an empty name is rejected.
    if (path.size() <= kPathStart.size() + kPathEnd.size()) return std::nullopt;
    // Both ends are compared without regard to ASCII case, so an upper- or lower-case prefix and
    // suffix are both accepted.
    if (!base::ascii_iequal(path.substr(0, kPathStart.size()), kPathStart) ||
        !base::ascii_iequal(path.substr(path.size() - kPathEnd.size()), kPathEnd)) {
        return std::nullopt;
    }
    const std::u16string_view name = path.substr(kPathStart.size(), path.size() - kPathStart.size() - kPathEnd.size());
    // A name holding '#', '\\' or '/' is rejected, so the name is always a single path component.
    if (name.find(u'#') != std::u16string_view::npos || name.find(u'\\') != std::u16string_view::npos ||
        name.find(u'/') != std::u16string_view::npos) {
        return std::nullopt;
    }
    return base::from_utf16(name);
}

std::vector<DeviceMember> SystemBatteries::list(const SysRoot& root) {
    std::vector<DeviceMember> members;
    for (const auto& supply : list_power_supplies(root)) {
        // A name that cannot stand in a device path is left out rather than mangled.
        if (!is_system_battery(supply) || !battery_name_in_path(battery_interface_path(supply.name))) continue;
        DeviceMember member;
        member.interface_path = battery_interface_path(supply.name);
        member.properties[kSpdrpHardwareId] = reg_multi_sz({"ACPI\\PNP0C0A", "*PNP0C0A"});
        members.push_back(std::move(member));
    }
    return members;
}

// Any well-formed path is claimed even when no such battery exists; open then reports the absence.
bool BatteryOpener::claims(std::u16string_view path) const { return battery_name_in_path(path).has_value(); }

SysResult<std::unique_ptr<OpenedDevice>> BatteryOpener::open(const SysRoot& root, const OpenRequest& request) {
    const auto name = battery_name_in_path(request.path);
    // The name is matched case-insensitively against system batteries only, so "bat0" opens
    // "BAT0"; an unknown name fails with file not found.
    auto supply = name ? find_battery(root, *name) : std::nullopt;
    if (!supply) return base::make_err(kErrorFileNotFound);
    return std::unique_ptr<OpenedDevice>(std::make_unique<BatteryDevice>(root, std::move(*supply)));
}

}  // namespace zorvan::win::linux_backend
