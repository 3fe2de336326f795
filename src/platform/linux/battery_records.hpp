#pragma once
// A kernel battery's readings turned into the records the battery class answers: the tag, the
// information record (BATTERY_INFORMATION), the status record (BATTERY_STATUS) and the texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/power_supplies.hpp"
#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

// What the kernel reports of one battery, in its units: µWh, µAh, µV, µW, µA.
struct BatteryReadings {
    bool present = true;
    std::optional<std::int64_t> energy_full_design;
    std::optional<std::int64_t> energy_full;
    std::optional<std::int64_t> energy_now;
    std::optional<std::int64_t> charge_full_design;
    std::optional<std::int64_t> charge_full;
    std::optional<std::int64_t> charge_now;
    std::optional<std::int64_t> voltage_min_design;
    std::optional<std::int64_t> voltage_now;
    std::optional<std::int64_t> power_now;
    std::optional<std::int64_t> current_now;
    std::optional<std::int64_t> capacity_percent;
    std::optional<std::int64_t> cycle_count;
    std::string technology;  // "Li-ion", "Li-poly", "NiMH"...
    std::string status;      // "Charging", "Discharging", "Full", "Not charging"...
    std::optional<std::string> manufacturer;
    std::optional<std::string> model_name;
    std::optional<std::string> serial_number;
};

BatteryReadings read_battery(const SysRoot& root, const PowerSupply& supply);

// The tag of the battery in the slot: the same while the same battery is there, 0 when the
// slot is empty.
std::uint32_t battery_tag(const PowerSupply& supply, const BatteryReadings& readings);

// BATTERY_INFORMATION (36 bytes). Capacities in mWh from the energy readings, or from the
// charge readings times the design voltage, as Windows' battery driver converts them; only when
// neither is known is the capacity relative.
std::vector<std::uint8_t> battery_information_record(const BatteryReadings& readings);

// BATTERY_STATUS (16 bytes): power state, remaining capacity (mWh), voltage (mV) and rate (mW,
// negative while discharging). external_power: the machine runs on an adapter.
std::vector<std::uint8_t> battery_status_record(const BatteryReadings& readings, bool external_power);

// The chemistry's four bytes for the kernel's technology word ("Li-ion" -> "LION"); empty for
// an unknown one.
std::string chemistry_of(std::string_view technology);

}  // namespace zorvan::win::linux_backend
