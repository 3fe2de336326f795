#include "scanner/cooling/cooling_batteries.hpp"

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/text.hpp"
#include "scanner/windows/interface_paths.hpp"

namespace zorvan::scanner {

namespace {

void put_u32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// IOCTL_BATTERY_QUERY_TAG with a wait time of 0; 0 when it fails or the slot is empty.
std::uint32_t query_tag(win::Files& files, win::Handle device) {
    std::array<std::uint8_t, 4> wait{};
    std::array<std::uint8_t, 4> tag{};
    std::uint32_t returned = 0;
    if (!files.device_io_control(device, win::kIoctlBatteryQueryTag, wait, tag, &returned)) return 0;
    return get_u32(tag, 0);
}

// The capabilities of BATTERY_INFORMATION (its first field); none when the query fails.
std::optional<std::uint32_t> query_capabilities(win::Files& files, win::Handle device, std::uint32_t tag) {
    std::array<std::uint8_t, 12> query{};  // tag, level, rate
    put_u32(query.data(), tag);
    put_u32(query.data() + 4, win::kBatteryInformationLevel);
    std::array<std::uint8_t, win::kBatteryInformationSize> info{};
    std::uint32_t returned = 0;
    if (!files.device_io_control(device, win::kIoctlBatteryQueryInformation, query, info, &returned)) return std::nullopt;
    return get_u32(info, 0);
}

}  // namespace

std::optional<SystemBattery> next_system_battery(win::Files& files, std::span<const std::string> paths,
                                                 std::size_t* position) {
    while (*position < paths.size()) {
        const std::u16string path = base::encode_wide(paths[(*position)++]);
        const win::Handle device = files.create_file(path.c_str(), win::kGenericRead | win::kGenericWrite,
                                                     win::kFileShareRead | win::kFileShareWrite, win::kOpenExisting,
                                                     win::kFileAttributeNormal);
        if (device == win::kInvalidHandle || device == 0) continue;
        const std::uint32_t tag = query_tag(files, device);
        const auto caps = tag == 0 ? std::nullopt : query_capabilities(files, device, tag);
        if (caps && (*caps & win::kBatterySystemBattery) != 0 && (*caps & win::kBatteryCapacityRelative) == 0) {
            return SystemBattery{device, tag};
        }
        (void)files.close_handle(device);  // a battery we do not watch; nothing to do if closing fails
    }
    return std::nullopt;
}

std::vector<SystemBattery> open_system_batteries(win::Platform& platform) {
    std::vector<SystemBattery> batteries;
    const win::DevInfoSet set = platform.setup.get_class_devs(&win::kGuidDevclassBattery, nullptr,
                                                              win::kDigcfPresent | win::kDigcfDeviceInterface);
    if (set == win::kInvalidHandle || set == 0) return batteries;
    const std::vector<std::string> paths = list_interface_paths(platform.setup, win::kGuidDevclassBattery, set);
    std::size_t position = 0;
    while (auto battery = next_system_battery(platform.files, paths, &position)) batteries.push_back(*battery);
    (void)platform.setup.destroy_device_info_list(set);  // the list is done with either way
    return batteries;
}

std::optional<std::uint32_t> discharge_rate_mw(std::span<const std::uint8_t> status) {
    if (status.size() < 16) return std::nullopt;
    const std::uint32_t power_state = get_u32(status, 0);
    const std::uint32_t rate_bits = get_u32(status, 12);
    if ((power_state & win::kBatteryDischarging) == 0 || rate_bits == 0 || rate_bits == win::kBatteryUnknownRate) {
        return std::nullopt;
    }
    // Rate is a signed LONG; discharging batteries report it negative. 0x80000000 is ruled out
    // above, so the magnitude always fits.
    std::int32_t rate = 0;
    std::memcpy(&rate, &rate_bits, 4);
    const std::uint32_t magnitude = static_cast<std::uint32_t>(std::abs(rate));
    if (magnitude >= kBatteryRateLimitMw) return std::nullopt;
    return magnitude;
}

std::optional<double> battery_discharge_watts(win::Files& files, std::span<const SystemBattery> batteries) {
    std::uint64_t sum_mw = 0;
    bool any = false;
    for (const SystemBattery& battery : batteries) {
        std::array<std::uint8_t, 20> wait{};  // BATTERY_WAIT_STATUS: the tag, everything else 0
        put_u32(wait.data(), battery.tag);
        std::array<std::uint8_t, 16> status{};
        std::uint32_t returned = 0;
        if (!files.device_io_control(battery.handle, win::kIoctlBatteryQueryStatus, wait, status, &returned)) continue;
        if (const auto mw = discharge_rate_mw(status)) {
            sum_mw += *mw;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return static_cast<double>(sum_mw) / 1000.0;
}

}  // namespace zorvan::scanner
