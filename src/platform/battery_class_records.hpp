#pragma once
// The byte records Windows' battery class exchanges, field by field: what the scanner writes
// into a request and reads from a reply, and what the Linux backend reads from the request and
// writes into the reply. Offsets are in bytes from the record's start; every field is a 32-bit
// little-endian number unless its comment says otherwise.
#include <cstddef>

namespace zorvan::win {

// IOCTL_BATTERY_QUERY_TAG: the request is how long to wait for a battery to arrive (0: do not
// wait), the reply the tag of the battery in the slot (0: none).
namespace battery_query_tag {
inline constexpr std::size_t kWaitAt = 0;  // in the request
inline constexpr std::size_t kTagAt = 0;   // in the reply
inline constexpr std::size_t kSize = 4;
}  // namespace battery_query_tag

// BATTERY_QUERY_INFORMATION, the input of IOCTL_BATTERY_QUERY_INFORMATION.
namespace battery_query_information {
inline constexpr std::size_t kBatteryTagAt = 0;
inline constexpr std::size_t kInformationLevelAt = 4;
inline constexpr std::size_t kAtRateAt = 8;  // signed; only some levels read it
inline constexpr std::size_t kSize = 12;
static_assert(kAtRateAt + 4 == kSize);
}  // namespace battery_query_information

// BATTERY_INFORMATION, the reply at the information level.
namespace battery_information {
inline constexpr std::size_t kCapabilitiesAt = 0;
inline constexpr std::size_t kTechnologyAt = 4;  // one byte, then three reserved
inline constexpr std::size_t kChemistryAt = 8;   // four bytes of text, 0-padded when shorter
inline constexpr std::size_t kChemistrySize = 4;
inline constexpr std::size_t kDesignedCapacityAt = 12;
inline constexpr std::size_t kFullChargedCapacityAt = 16;
inline constexpr std::size_t kDefaultAlert1At = 20;
inline constexpr std::size_t kDefaultAlert2At = 24;
inline constexpr std::size_t kCriticalBiasAt = 28;
inline constexpr std::size_t kCycleCountAt = 32;
inline constexpr std::size_t kSize = 36;
static_assert(kChemistryAt + kChemistrySize == kDesignedCapacityAt);
static_assert(kCycleCountAt + 4 == kSize);
}  // namespace battery_information

// BATTERY_WAIT_STATUS, the input of IOCTL_BATTERY_QUERY_STATUS: with a timeout of 0 the
// status is answered at once, whatever the other fields ask to wait for.
namespace battery_wait_status {
inline constexpr std::size_t kBatteryTagAt = 0;
inline constexpr std::size_t kTimeoutAt = 4;
inline constexpr std::size_t kPowerStateAt = 8;
inline constexpr std::size_t kLowCapacityAt = 12;
inline constexpr std::size_t kHighCapacityAt = 16;
inline constexpr std::size_t kSize = 20;
static_assert(kHighCapacityAt + 4 == kSize);
}  // namespace battery_wait_status

// BATTERY_STATUS, the reply of IOCTL_BATTERY_QUERY_STATUS.
namespace battery_status {
inline constexpr std::size_t kPowerStateAt = 0;
inline constexpr std::size_t kCapacityAt = 4;
inline constexpr std::size_t kVoltageAt = 8;
inline constexpr std::size_t kRateAt = 12;  // signed, negative while discharging
inline constexpr std::size_t kSize = 16;
static_assert(kRateAt + 4 == kSize);
}  // namespace battery_status

}  // namespace zorvan::win
