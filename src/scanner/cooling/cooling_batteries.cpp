/*
 * Finds the system batteries of the battery interface class and sums their discharge power.
 * open_system_batteries walks the interface paths with next_system_battery, which keeps a handle
 * open only for an accepted battery. battery_discharge_watts then asks each kept handle for its
 * status and adds up the rates that discharge_rate_mw lets through.
 */
#include "scanner/cooling/cooling_batteries.hpp"

#include <cstdlib>

#include "scanner/windows/battery_requests.hpp"
#include "scanner/windows/interface_paths.hpp"

namespace zorvan::scanner {

std::optional<SystemBattery> next_system_battery(win::Files& files, std::span<const std::string> paths,
                                                 std::size_t* position) {
    while (*position < paths.size()) {
        // The position moves on before the open, so a path that fails is never looked at again.
        const win::Handle device = open_battery(files, paths[(*position)++]);
        // Both an invalid handle and 0 count as a failed open, and no handle is closed for them.
        if (device == win::kInvalidHandle || device == 0) continue;
        if (const auto tag = query_battery_tag(files, device); tag && *tag != 0) {
            const auto info = query_battery_information(files, device, *tag);
            if (info && (info->capabilities & win::kBatterySystemBattery) != 0 &&
                (info->capabilities & win::kBatteryCapacityRelative) == 0) {
                return SystemBattery{device, *tag};
            }
        }
        (void)files.close_handle(device);  // a battery we do not watch; nothing to do if closing fails
    }
    return std::nullopt;
}

std::vector<SystemBattery> open_system_batteries(win::Platform& platform) {
    std::vector<SystemBattery> batteries;
    const win::DevInfoSet set = platform.setup.get_class_devs(&win::kGuidDevclassBattery, nullptr,
                                                              win::kDigcfPresent | win::kDigcfDeviceInterface);
    // With no device list there are no batteries, and there is nothing to destroy.
    if (set == win::kInvalidHandle || set == 0) return batteries;
    const std::vector<std::string> paths = list_interface_paths(platform.setup, win::kGuidDevclassBattery, set);
    std::size_t position = 0;
    while (auto battery = next_system_battery(platform.files, paths, &position)) batteries.push_back(*battery);
    (void)platform.setup.destroy_device_info_list(set);  // the list is done with either way
    return batteries;
}

std::optional<std::uint32_t> discharge_rate_mw(const BatteryStatus& status) {
    // The signed rate is compared by its bit pattern against the unknown-rate marker.
    const auto rate_bits = static_cast<std::uint32_t>(status.rate);
    if ((status.power_state & win::kBatteryDischarging) == 0 || rate_bits == 0 ||
        rate_bits == win::kBatteryUnknownRate) {
        return std::nullopt;
    }
    // Discharging batteries report the rate negative. 0x80000000 is ruled out above, so the
    // magnitude always fits.
    const auto magnitude = static_cast<std::uint32_t>(std::abs(status.rate));
    // For example, a rate of -12000 gives 12000 mW. Magnitudes of 500000 mW and up are dropped.
    if (magnitude >= kBatteryRateLimitMw) return std::nullopt;
    return magnitude;
}

std::optional<double> battery_discharge_watts(win::Files& files, std::span<const SystemBattery> batteries) {
    // The sum is kept in 64 bits and each term is below 500000, so it stays far from overflow.
    std::uint64_t sum_mw = 0;
    bool any = false;
    for (const SystemBattery& battery : batteries) {
        const auto status = query_battery_status(files, battery.handle, battery.tag);
        if (!status) continue;
        if (const auto mw = discharge_rate_mw(*status)) {
            sum_mw += *mw;
            any = true;
        }
    }
    // Zero rates never count, so any tells "no battery counted" apart from a sum. For example,
    // 12000 and 8000 mW give 20.0 W.
    if (!any) return std::nullopt;
    return static_cast<double>(sum_mw) / 1000.0;
}

}  // namespace zorvan::scanner
