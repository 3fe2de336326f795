#pragma once
// The battery section of the scan report: whether the machine has a battery and, for its system
// batteries, their capacities, cycle count, chemistry and identity texts, several packs
// combined into one record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// One system battery that answered. Capacities in mWh, 0 when the battery does not know them.
struct BatteryPack {
    std::optional<std::string> chemistry;
    std::optional<std::string> manufacturer;
    std::optional<std::string> device_name;
    std::optional<std::string> serial;
    std::uint32_t design_capacity = 0;
    std::uint32_t full_charge_capacity = 0;
    std::uint32_t cycle_count = 0;
};

BatteryInfo collect_battery(win::Platform& platform);

// The pack behind one battery interface path; none when the device is no system battery or its
// slot is empty; the error text when it cannot be opened or asked, or reports relative capacity.
base::Result<std::optional<BatteryPack>, std::string> read_battery_pack(win::Files& files, std::string_view path);

// Whether a serial text says anything: at least one ASCII letter or digit other than 0, and not
// the word "unknown".
bool is_meaningful_serial(std::string_view serial);

// The record of one or more packs, in interface order.
BatteryInfo combine_packs(const std::vector<BatteryPack>& packs);

}  // namespace zorvan::scanner
