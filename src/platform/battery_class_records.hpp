#pragma once
// The byte records Windows' battery class exchanges, field by field: what the scanner writes
// into a request and reads from a reply, and what the Linux backend reads from the request and
// writes into the reply. Offsets are in bytes from the record's start; every field is a 32-bit
// little-endian number unless its comment says otherwise. Capacities are in milliwatt-hours
// (mWh), voltages in millivolts (mV) and rates in milliwatts (mW), unless the battery's
// capabilities say its capacities are relative. Each record checks at compile time that its
// fields follow each other to its size (platform/record_layout.hpp).
#include <cstddef>

#include "platform/record_layout.hpp"

namespace zorvan::win {

// IOCTL_BATTERY_QUERY_TAG: the request is how long to wait for a battery to arrive (0: do not
// wait), the reply the tag of the battery in the slot (0: none).
namespace battery_query_tag {
inline constexpr std::size_t kWaitAt = 0;  // in the request, milliseconds
inline constexpr std::size_t kTagAt = 0;   // in the reply
inline constexpr std::size_t kSize = 4;
static_assert(misplaced_field({{kWaitAt, 4}}, kSize) == kEveryFieldInPlace);
static_assert(misplaced_field({{kTagAt, 4}}, kSize) == kEveryFieldInPlace);
}  // namespace battery_query_tag

// BATTERY_QUERY_INFORMATION, the input of IOCTL_BATTERY_QUERY_INFORMATION.
namespace battery_query_information {
inline constexpr std::size_t kBatteryTagAt = 0;
inline constexpr std::size_t kInformationLevelAt = 4;
inline constexpr std::size_t kAtRateAt = 8;  // signed, mW; only some levels read it
inline constexpr std::size_t kSize = 12;
static_assert(misplaced_field({{kBatteryTagAt, 4}, {kInformationLevelAt, 4}, {kAtRateAt, 4}}, kSize) ==
              kEveryFieldInPlace);
}  // namespace battery_query_information

// BATTERY_INFORMATION, the reply at the information level.
namespace battery_information {
inline constexpr std::size_t kCapabilitiesAt = 0;  // flags
inline constexpr std::size_t kTechnologyAt = 4;    // one byte: 0 primary, 1 rechargeable
inline constexpr std::size_t kReservedAt = 5;      // three bytes
inline constexpr std::size_t kChemistryAt = 8;     // four bytes of text, 0-padded when shorter
inline constexpr std::size_t kChemistrySize = 4;
inline constexpr std::size_t kDesignedCapacityAt = 12;     // mWh
inline constexpr std::size_t kFullChargedCapacityAt = 16;  // mWh
inline constexpr std::size_t kDefaultAlert1At = 20;        // mWh
inline constexpr std::size_t kDefaultAlert2At = 24;        // mWh
inline constexpr std::size_t kCriticalBiasAt = 28;         // mWh
inline constexpr std::size_t kCycleCountAt = 32;
inline constexpr std::size_t kSize = 36;
static_assert(misplaced_field({{kCapabilitiesAt, 4},
                               {kTechnologyAt, 1},
                               {kReservedAt, 3},
                               {kChemistryAt, kChemistrySize},
                               {kDesignedCapacityAt, 4},
                               {kFullChargedCapacityAt, 4},
                               {kDefaultAlert1At, 4},
                               {kDefaultAlert2At, 4},
                               {kCriticalBiasAt, 4},
                               {kCycleCountAt, 4}},
                              kSize) == kEveryFieldInPlace);
}  // namespace battery_information

// BATTERY_WAIT_STATUS, the input of IOCTL_BATTERY_QUERY_STATUS: with a timeout of 0 the
// status is answered at once, whatever the other fields ask to wait for.
namespace battery_wait_status {
inline constexpr std::size_t kBatteryTagAt = 0;
inline constexpr std::size_t kTimeoutAt = 4;        // milliseconds
inline constexpr std::size_t kPowerStateAt = 8;     // flags
inline constexpr std::size_t kLowCapacityAt = 12;   // mWh
inline constexpr std::size_t kHighCapacityAt = 16;  // mWh
inline constexpr std::size_t kSize = 20;
static_assert(misplaced_field(
                  {{kBatteryTagAt, 4}, {kTimeoutAt, 4}, {kPowerStateAt, 4}, {kLowCapacityAt, 4}, {kHighCapacityAt, 4}},
                  kSize) == kEveryFieldInPlace);
}  // namespace battery_wait_status

// BATTERY_STATUS, the reply of IOCTL_BATTERY_QUERY_STATUS.
namespace battery_status {
inline constexpr std::size_t kPowerStateAt = 0;  // flags
inline constexpr std::size_t kCapacityAt = 4;    // mWh
inline constexpr std::size_t kVoltageAt = 8;     // mV
inline constexpr std::size_t kRateAt = 12;       // signed, mW, negative while discharging
inline constexpr std::size_t kSize = 16;
static_assert(misplaced_field({{kPowerStateAt, 4}, {kCapacityAt, 4}, {kVoltageAt, 4}, {kRateAt, 4}}, kSize) ==
              kEveryFieldInPlace);
}  // namespace battery_status

}  // namespace zorvan::win
