/*
 * Reads every power supply under the root in one pass to fill a power status. Adapters only decide
 * the AC line state. Each present system battery adds to the charging state and to the energy and
 * capacity totals. After the pass, those totals give one charge percent and the flag bits, and
 * both battery times are always reported unknown.
 */
#include "platform/linux/linux_power.hpp"

#include <algorithm>
#include <optional>

#include "platform/linux/power_supplies.hpp"

namespace zorvan::win::linux_backend {

namespace {

// The battery flag bits of SYSTEM_POWER_STATUS.
constexpr std::uint8_t kFlagHigh = 1;
constexpr std::uint8_t kFlagLow = 2;
constexpr std::uint8_t kFlagCritical = 4;
constexpr std::uint8_t kFlagCharging = 8;

}  // namespace

bool LinuxPower::get_system_power_status(SystemPowerStatus* status) {
    bool any_adapter = false;
    bool adapter_online = false;
    int batteries = 0;
    bool charging = false;
    std::int64_t now_sum = 0;
    std::int64_t full_sum = 0;
    std::int64_t percent_sum = 0;
    int percents = 0;
    for (const auto& supply : list_power_supplies(root_)) {
        if (is_external_power(supply)) {
            any_adapter = true;
            // An adapter with no readable online file counts as offline, but it still marks the
            // machine as having an adapter.
            if (supply_number(root_, supply, "online").value_or(0) == 1) adapter_online = true;
            continue;
        }
        // A battery with no readable present file counts as present; only an explicit 0 leaves it
        // out.
        if (!is_system_battery(supply) || supply_number(root_, supply, "present").value_or(1) == 0) continue;
        ++batteries;
        if (supply_text(root_, supply, "status") == "Charging") charging = true;
        const auto now = supply_number(root_, supply, "energy_now");
        const auto full = supply_number(root_, supply, "energy_full");
        if (now && full && *now >= 0 && *full > 0) {
            now_sum += *now;
            full_sum += *full;
        }
        if (const auto percent = supply_number(root_, supply, "capacity");
            percent && *percent >= 0 && *percent <= 100) {
            percent_sum += *percent;
            ++percents;
        }
    }

    // Online if an adapter is online, or if there are neither adapters nor batteries. Offline if
    // adapters exist but none is online. Unknown if there are batteries but no adapter at all.
    SystemPowerStatus out{};
    // A machine without adapters and batteries is a desktop on mains power.
    out.ac_line_status = adapter_online || (!any_adapter && batteries == 0) ? kAcLineOnline
                         : any_adapter                                      ? kAcLineOffline
                                                                            : kAcLineUnknown;
    out.battery_life_time = kBatteryLifeUnknown;
    out.battery_full_life_time = kBatteryLifeUnknown;
    if (batteries == 0) {
        out.battery_flag = kBatteryFlagNoSystemBattery;
        out.battery_life_percent = kBatteryPercentUnknown;
    } else {
        std::optional<std::int64_t> percent;
        if (full_sum > 0) {
            // Summed energy weighs each battery by its size and rounds to the nearest percent: 2
            // of 3 units gives (200 + 1) / 3 = 67. The truncating mean of the capacity files is
            // used only when no battery has energy readings.
            percent = (now_sum * 100 + full_sum / 2) / full_sum;
        } else if (percents > 0) {
            percent = percent_sum / percents;
        }
        // The clamp covers energy_now above energy_full, which would give more than 100.
        out.battery_life_percent =
            percent ? static_cast<std::uint8_t>(std::min<std::int64_t>(*percent, 100)) : kBatteryPercentUnknown;
        std::uint8_t flag = charging ? kFlagCharging : 0;
        if (percent) {
            // From 33 to 66 neither High nor Low is set. Below 5 both Low and Critical are set, so
            // 67 gives High and 4 gives Low with Critical.
            if (*percent > 66) flag |= kFlagHigh;
            if (*percent < 33) flag |= kFlagLow;
            if (*percent < 5) flag |= kFlagCritical;
        }
        out.battery_flag = flag;
    }
    *status = out;
    return true;
}

}  // namespace zorvan::win::linux_backend
