#pragma once
// The system batteries the cooling test watches: opened once when the sampler starts, asked for
// their discharge rate at every tick, closed when it ends.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win.hpp"
#include "scanner/windows/battery_requests.hpp"

namespace zorvan::scanner {

struct SystemBattery {
    win::Handle handle = 0;
    std::uint32_t tag = 0;
};

inline constexpr std::uint32_t kBatteryRateLimitMw = 500000;

// The next system battery among paths from *position on: a device that cannot be opened, has no
// battery in its slot (tag 0), does not answer its information, is no system battery or reports
// relative capacity only is skipped (its handle closed). The accepted battery's handle stays
// open. *position moves past the paths looked at.
std::optional<SystemBattery> next_system_battery(win::Files& files, std::span<const std::string> paths,
                                                 std::size_t* position);

// Every system battery of the battery interface class; none when the device list cannot be made.
std::vector<SystemBattery> open_system_batteries(win::Platform& platform);

// The discharge rate in mW that one battery status counts for: none unless the battery
// discharges at a known, non-zero rate below the limit.
std::optional<std::uint32_t> discharge_rate_mw(const BatteryStatus& status);

// The summed discharge power in watts of the batteries whose status query answers and counts;
// none when no battery counted.
std::optional<double> battery_discharge_watts(win::Files& files, std::span<const SystemBattery> batteries);

}  // namespace zorvan::scanner
