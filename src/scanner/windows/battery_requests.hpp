#pragma once
// The battery class's control requests, shared by the battery section and the cooling test:
// opening a battery, its tag, its information record, its status and its identity texts. Every
// reply's returned size is checked before it is read: a reply shorter than its record fails
// like the request itself, with ERROR_INVALID_DATA.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner {

// BATTERY_INFORMATION (36 bytes).
struct BatteryInformation {
    std::uint32_t capabilities = 0;
    std::uint8_t technology = 0;
    std::array<std::uint8_t, 4> chemistry{};
    std::uint32_t designed_capacity = 0;
    std::uint32_t full_charged_capacity = 0;
    std::uint32_t default_alert1 = 0;
    std::uint32_t default_alert2 = 0;
    std::uint32_t critical_bias = 0;
    std::uint32_t cycle_count = 0;
    bool operator==(const BatteryInformation&) const = default;
};

// BATTERY_STATUS (16 bytes); the rate is signed, negative while discharging.
struct BatteryStatus {
    std::uint32_t power_state = 0;
    std::uint32_t capacity = 0;
    std::uint32_t voltage = 0;
    std::int32_t rate = 0;
    bool operator==(const BatteryStatus&) const = default;
};

// The records in their byte layouts; none for fewer bytes than the record has.
std::optional<BatteryInformation> parse_battery_information(std::span<const std::uint8_t> bytes);
std::optional<BatteryStatus> parse_battery_status(std::span<const std::uint8_t> bytes);

// CreateFileW on a battery's interface path for reading and writing, shared; kInvalidHandle
// with the last error set when it fails.
win::Handle open_battery(win::Files& files, std::string_view path);

// A failed request: the Windows code to report.
template <class T>
using BatteryReply = base::Result<T, std::uint32_t>;

// IOCTL_BATTERY_QUERY_TAG without waiting; 0 means no battery in the slot.
BatteryReply<std::uint32_t> query_battery_tag(win::Files& files, win::Handle battery);

// IOCTL_BATTERY_QUERY_INFORMATION at the level of the information record.
BatteryReply<BatteryInformation> query_battery_information(win::Files& files, win::Handle battery, std::uint32_t tag);

// IOCTL_BATTERY_QUERY_STATUS without waiting for a change.
BatteryReply<BatteryStatus> query_battery_status(win::Files& files, win::Handle battery, std::uint32_t tag);

// One of the battery's texts (device name, manufacturer, serial number...), cleaned and cut to
// 64 characters; none when the request fails or the text is empty.
std::optional<std::string> battery_query_string(win::Files& files, win::Handle battery, std::uint32_t tag,
                                                std::uint32_t level);

}  // namespace zorvan::scanner
