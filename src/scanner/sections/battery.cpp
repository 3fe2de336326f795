/*
 * Builds the report's battery record. The power status gives a presence hint first; SetupDi then
 * lists the battery interfaces, and each path is opened and asked for its tag, its information
 * block and its identity strings. System batteries with capacities in mWh become packs, which
 * combine_packs merges into one record. When no pack answers, the first error is reported, or else
 * the presence hint decides between "unavailable", "error" and "no battery". read_battery_pack
 * owns the open handle and always closes it, while read_open_pack only queries it.
 */
#include "scanner/sections/battery.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "scanner/windows/battery_requests.hpp"
#include "scanner/windows/error_text.hpp"
#include "scanner/windows/interface_paths.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kChemistryLimit = 32;

// Unknown covers both a failed power-status call and a flag that says the state is unknown.
enum class Presence { Unknown, None, Present };

Presence power_status_presence(win::Power& power) {
    win::SystemPowerStatus status{};
    if (!power.get_system_power_status(&status) || status.battery_flag == win::kBatteryFlagUnknown) {
        return Presence::Unknown;
    }
    return status.battery_flag == win::kBatteryFlagNoSystemBattery ? Presence::None : Presence::Present;
}

// Fills only the status, the reason and presence; every measured field keeps its default, so the
// record is empty apart from these three.
BatteryInfo outcome(ProbeStatus status, std::optional<std::string_view> reason, std::optional<bool> present) {
    BatteryInfo info;
    info.status = status;
    if (reason) info.reason = make_reason(*reason);
    info.present = present;
    return info;
}

// Maps the battery's "unknown capacity" marker to 0, so that combine_packs adds nothing for it.
// When all packs are unknown, the sum stays 0 and the field is left unset.
std::uint32_t known_capacity(std::uint32_t mwh) { return mwh == win::kBatteryUnknownCapacity ? 0 : mwh; }

// Everything after the open; the caller closes the handle.
base::Result<std::optional<BatteryPack>, std::string> read_open_pack(win::Files& files, win::Handle battery) {
    auto tag = query_battery_tag(files, battery);
    if (!tag) return base::make_err(win32_error_text("IOCTL_BATTERY_QUERY_TAG", tag.error()));
    // A tag of 0 gives no pack rather than an error, so an empty slot does not fail the section.
    if (*tag == 0) return std::optional<BatteryPack>{};

    auto info = query_battery_information(files, battery, *tag);
    if (!info) return base::make_err(win32_error_text("IOCTL_BATTERY_QUERY_INFORMATION", info.error()));
    // A device without the system-battery capability is skipped silently.
    if ((info->capabilities & win::kBatterySystemBattery) == 0) return std::optional<BatteryPack>{};
    // Relative capacities are not mWh and cannot be summed with other packs, so they are reported
    // as an error instead.
    if ((info->capabilities & win::kBatteryCapacityRelative) != 0) {
        return base::make_err(std::string("battery reports relative capacity, not mWh"));
    }

    BatteryPack pack;
    pack.design_capacity = known_capacity(info->designed_capacity);
    pack.full_charge_capacity = known_capacity(info->full_charged_capacity);
    pack.cycle_count = info->cycle_count;
    const std::string_view chemistry(reinterpret_cast<const char*>(info->chemistry.data()), info->chemistry.size());
    pack.chemistry = base::clean_text_lossy(base::decode_utf8_lossy(chemistry), kChemistryLimit);
    pack.manufacturer = battery_query_string(files, battery, *tag, win::kBatteryManufactureNameLevel);
    pack.device_name = battery_query_string(files, battery, *tag, win::kBatteryDeviceNameLevel);
    pack.serial = battery_query_string(files, battery, *tag, win::kBatterySerialNumberLevel);
    // A serial without meaning is dropped here. combine_packs then treats this pack as one that
    // has no serial.
    if (pack.serial && !is_meaningful_serial(*pack.serial)) pack.serial.reset();
    return std::optional<BatteryPack>(std::move(pack));
}

}  // namespace

// Only the digits 1 to 9 count as a mark. So "0000" and "000-000" are rejected, "UNKNOWN" is
// rejected by the case-insensitive compare, and "N/A" passes because of its letters.
bool is_meaningful_serial(std::string_view serial) {
    const bool has_mark = std::any_of(serial.begin(), serial.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '1' && c <= '9');
    });
    return has_mark && !base::ascii_iequal(serial, "unknown");
}

base::Result<std::optional<BatteryPack>, std::string> read_battery_pack(win::Files& files, std::string_view path) {
    const win::Handle battery = open_battery(files, path);
    // The open counts as failed on the invalid-handle value and also on 0.
    if (battery == win::kInvalidHandle || battery == 0) {
        return base::make_err(win32_error_text("open battery", win::get_last_error()));
    }
    // The handle is closed whatever read_open_pack returns, error included.
    auto pack = read_open_pack(files, battery);
    (void)files.close_handle(battery);  // nothing was written; a failed close loses nothing
    return pack;
}

BatteryInfo combine_packs(const std::vector<BatteryPack>& packs) {
    // The record starts as Ok with a battery present. A reason is added only when two or more
    // packs were merged.
    BatteryInfo info = outcome(ProbeStatus::Ok, std::nullopt, true);
    if (packs.size() >= 2) info.reason = make_reason(std::to_string(packs.size()) + " battery packs combined");
    // The sums are kept in 64 bits: two packs of 3,000,000,000 mWh total 6,000,000,000, which
    // would overflow 32 bits.
    std::uint64_t design = 0;
    std::uint64_t full = 0;
    std::uint64_t cycles = 0;
    bool every_serial = true;
    std::string serials;
    for (const auto& pack : packs) {
        design += pack.design_capacity;
        full += pack.full_charge_capacity;
        // The cycle count is the highest of the packs, not their sum.
        cycles = std::max<std::uint64_t>(cycles, pack.cycle_count);
        if (!pack.serial) every_serial = false;
        if (every_serial) serials += (serials.empty() ? "" : " + ") + *pack.serial;
    }
    // A total of 0 means no pack knew the capacity, so the field stays unset.
    if (design != 0) info.design_mwh = design;
    if (full != 0) info.full_charge_mwh = full;
    info.cycle_count = cycles;
    // Chemistry, manufacturer and device name come from the first pack only.
    if (!packs.empty()) {
        info.chemistry = packs.front().chemistry;
        info.manufacturer = packs.front().manufacturer;
        info.device_name = packs.front().device_name;
    }
    if (every_serial && !packs.empty()) info.serial = std::move(serials);
    return info;
}

BatteryInfo collect_battery(win::Platform& platform) {
    const Presence presence = power_status_presence(platform.power);

    const win::DevInfoSet set = platform.setup.get_class_devs(&win::kGuidDevclassBattery, nullptr,
                                                              win::kDigcfPresent | win::kDigcfDeviceInterface);
    // Both 0 and the invalid-handle value count as failure.
    if (set == 0 || set == win::kInvalidHandle) {
        return outcome(ProbeStatus::Error, "SetupDiGetClassDevs(battery) failed", std::nullopt);
    }
    const auto paths = list_interface_paths(platform.setup, win::kGuidDevclassBattery, set);
    std::vector<BatteryPack> packs;
    std::vector<std::string> errors;
    // Each path is read in turn. Errors are collected, and paths that are no system battery are
    // skipped without a record.
    for (const auto& path : paths) {
        auto pack = read_battery_pack(platform.files, path);
        if (!pack) {
            errors.push_back(std::move(pack.error()));
        } else if (*pack) {
            packs.push_back(std::move(**pack));
        }
    }
    (void)platform.setup.destroy_device_info_list(set);  // the list is done with either way

    // One battery that answered outweighs any that failed.
    if (!packs.empty()) return combine_packs(packs);
    // Only the first error text is kept when no pack answered.
    if (!errors.empty()) return outcome(ProbeStatus::Error, errors.front(), std::nullopt);
    // With no pack and no error, the power status decides the outcome. Unknown gives Unavailable,
    // Present gives Error, and None gives Ok with the battery marked absent.
    switch (presence) {
        case Presence::Unknown:
            return outcome(ProbeStatus::Unavailable, "no battery device found; power status unknown", std::nullopt);
        case Presence::Present:
            return outcome(ProbeStatus::Error, "Windows reports a battery but no battery device answered",
                           std::nullopt);
        case Presence::None: break;
    }
    return outcome(ProbeStatus::Ok, std::nullopt, false);
}

}  // namespace zorvan::scanner
