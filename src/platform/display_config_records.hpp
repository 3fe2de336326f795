#pragma once
// The byte packet DisplayConfigGetDeviceInfo exchanges for a target's name, field by field:
// what the scanner writes into the request and reads from the answer, and what the Linux
// backend and the fake read from the request and write into the answer. Offsets are in bytes
// from the packet's start; every field is a 32-bit little-endian number unless its comment says
// otherwise. The request type's value is kDeviceInfoGetTargetName (platform/win_devices.hpp).
// Each record checks at compile time that its fields follow each other to its size
// (platform/record_layout.hpp).
#include <cstddef>

#include "platform/record_layout.hpp"

namespace zorvan::win {

// DISPLAYCONFIG_DEVICE_INFO_HEADER, the start of every packet: what is asked, the whole
// packet's size, and of which adapter and target.
namespace display_config_device_info_header {
inline constexpr std::size_t kTypeAt = 0;
inline constexpr std::size_t kSizeAt = 4;  // the whole packet's bytes
inline constexpr std::size_t kAdapterIdLowAt = 8;
inline constexpr std::size_t kAdapterIdHighAt = 12;  // signed
inline constexpr std::size_t kIdAt = 16;
inline constexpr std::size_t kSize = 20;
static_assert(misplaced_field({{kTypeAt, 4}, {kSizeAt, 4}, {kAdapterIdLowAt, 4}, {kAdapterIdHighAt, 4}, {kIdAt, 4}},
                              kSize) == kEveryFieldInPlace);
}  // namespace display_config_device_info_header

// DISPLAYCONFIG_TARGET_DEVICE_NAME: the header, then the target's answer. The names are
// UTF-16LE units, 0-terminated within their fields.
namespace display_config_target_device_name {
inline constexpr std::size_t kFlagsAt = 20;
inline constexpr std::size_t kOutputTechnologyAt = 24;
inline constexpr std::size_t kEdidManufactureIdAt = 28;  // 16 bits
inline constexpr std::size_t kEdidProductCodeIdAt = 30;  // 16 bits
inline constexpr std::size_t kConnectorInstanceAt = 32;
inline constexpr std::size_t kMonitorFriendlyDeviceNameAt = 36;
inline constexpr std::size_t kMonitorFriendlyDeviceNameUnits = 64;
inline constexpr std::size_t kMonitorDevicePathAt = 164;
inline constexpr std::size_t kMonitorDevicePathUnits = 128;
inline constexpr std::size_t kSize = 420;
static_assert(misplaced_field({{0, display_config_device_info_header::kSize},
                               {kFlagsAt, 4},
                               {kOutputTechnologyAt, 4},
                               {kEdidManufactureIdAt, 2},
                               {kEdidProductCodeIdAt, 2},
                               {kConnectorInstanceAt, 4},
                               {kMonitorFriendlyDeviceNameAt, 2 * kMonitorFriendlyDeviceNameUnits},
                               {kMonitorDevicePathAt, 2 * kMonitorDevicePathUnits}},
                              kSize) == kEveryFieldInPlace);
}  // namespace display_config_target_device_name

}  // namespace zorvan::win
