#pragma once
// The kernel's power supplies (/sys/class/power_supply): batteries, mains adapters, USB ports.
// The battery device, its opener and the power status read them through here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

struct PowerSupply {
    std::string name;   // "BAT0"
    std::string dir;    // "/sys/class/power_supply/BAT0"
    std::string type;   // "Battery", "Mains", "USB"...
    std::string scope;  // "System", "Device", or empty when the driver does not say
};

// Every supply under the root, by name; none when the class folder is missing.
std::vector<PowerSupply> list_power_supplies(const SysRoot& root);

// A battery that powers the machine, not a mouse's or a phone's (scope "Device").
bool is_system_battery(const PowerSupply& supply);

// A source of external power for the machine: mains adapters and USB ports.
bool is_external_power(const PowerSupply& supply);

// A number attribute of the supply (microvolts, microwatt-hours...); none when it is missing or
// not a whole decimal number.
std::optional<std::int64_t> supply_number(const SysRoot& root, const PowerSupply& supply, std::string_view attribute);

// A text attribute, trimmed; none when it is missing or empty.
std::optional<std::string> supply_text(const SysRoot& root, const PowerSupply& supply, std::string_view attribute);

}  // namespace zorvan::win::linux_backend
