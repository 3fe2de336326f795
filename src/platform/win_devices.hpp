#pragma once
// Stand-in groups for opened devices (drives, batteries, the helper's pipe as a client) and for
// the display configuration. Included through platform/win.hpp.
#include <cstdint>
#include <span>

#include "platform/win_core.hpp"

namespace zorvan::win {

// ---- files and device control ----------------------------------------------------------------
inline constexpr std::uint32_t kGenericRead = 0x80000000;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kFileShareRead = 0x1;
inline constexpr std::uint32_t kFileShareWrite = 0x2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileFlagOverlapped = 0x40000000;

// Storage control codes and what they exchange.
inline constexpr std::uint32_t kIoctlStorageQueryProperty = 0x2D1400;    // STORAGE_PROPERTY_QUERY in
inline constexpr std::uint32_t kIoctlStorageGetDeviceNumber = 0x2D1080;  // 12-byte reply
inline constexpr std::uint32_t kIoctlDiskGetDriveGeometryEx = 0x700A0;   // DiskSize at byte 24
inline constexpr std::uint32_t kIoctlAtaPassThrough = 0x4D02C;           // ATA_PASS_THROUGH_EX + data
inline constexpr std::uint32_t kStorageDeviceProperty = 0;
inline constexpr std::uint32_t kStorageDeviceSeekPenaltyProperty = 7;
inline constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
inline constexpr std::uint32_t kPropertyStandardQuery = 0;
inline constexpr std::uint32_t kStorageProtocolTypeNvme = 3;
inline constexpr std::uint32_t kNvmeDataTypeLogPage = 2;
inline constexpr std::uint32_t kBusTypeAta = 3;
inline constexpr std::uint32_t kBusTypeUsb = 7;
inline constexpr std::uint32_t kBusTypeRaid = 8;
inline constexpr std::uint32_t kBusTypeSata = 11;
inline constexpr std::uint32_t kBusTypeVirtual = 14;
inline constexpr std::uint32_t kBusTypeFileBackedVirtual = 15;
inline constexpr std::uint32_t kBusTypeSpaces = 16;
inline constexpr std::uint32_t kBusTypeNvme = 17;

// Battery control codes; the records they exchange are in platform/battery_class_records.hpp.
inline constexpr std::uint32_t kIoctlBatteryQueryTag = 0x294040;
inline constexpr std::uint32_t kIoctlBatteryQueryInformation = 0x294044;
inline constexpr std::uint32_t kIoctlBatteryQueryStatus = 0x29404C;
inline constexpr std::uint32_t kBatteryInformationLevel = 0;
inline constexpr std::uint32_t kBatteryDeviceNameLevel = 4;
inline constexpr std::uint32_t kBatteryManufactureNameLevel = 6;
inline constexpr std::uint32_t kBatterySerialNumberLevel = 8;
inline constexpr std::uint32_t kBatterySystemBattery = 0x80000000;
inline constexpr std::uint32_t kBatteryCapacityRelative = 0x40000000;
inline constexpr std::uint32_t kBatteryUnknownCapacity = 0xFFFFFFFF;
inline constexpr std::uint32_t kBatteryPowerOnLine = 0x1;
inline constexpr std::uint32_t kBatteryDischarging = 0x2;
inline constexpr std::uint32_t kBatteryCharging = 0x4;
inline constexpr std::uint32_t kBatteryUnknownRate = 0x80000000;

class Files {
public:
    virtual ~Files() = default;
    // CreateFileW without security attributes or template; kInvalidHandle on failure.
    virtual Handle create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                               std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) = 0;
    // DeviceIoControl without overlapped I/O. input and output may be the same bytes (the drive
    // requests pass one buffer both ways); the input is read whole before the reply is written.
    virtual bool device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                                   std::span<std::uint8_t> output, std::uint32_t* bytes_returned) = 0;
    // ReadFile / WriteFile, synchronous.
    virtual bool read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) = 0;
    virtual bool write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) = 0;
    // CloseHandle on a handle create_file gave.
    virtual bool close_handle(Handle file) = 0;
};

// ---- display configuration -------------------------------------------------------------------
inline constexpr std::uint32_t kQdcAllPaths = 0x1;
inline constexpr std::uint32_t kQdcOnlyActivePaths = 0x2;
inline constexpr std::uint32_t kOutputTechnologyOther = 0xFFFFFFFF;
inline constexpr std::uint32_t kOutputTechnologyHd15 = 0;
inline constexpr std::uint32_t kOutputTechnologySvideo = 1;
inline constexpr std::uint32_t kOutputTechnologyCompositeVideo = 2;
inline constexpr std::uint32_t kOutputTechnologyComponentVideo = 3;
inline constexpr std::uint32_t kOutputTechnologyDvi = 4;
inline constexpr std::uint32_t kOutputTechnologyHdmi = 5;
inline constexpr std::uint32_t kOutputTechnologyLvds = 6;
inline constexpr std::uint32_t kOutputTechnologyDisplayPortExternal = 10;
inline constexpr std::uint32_t kOutputTechnologyDisplayPortEmbedded = 11;
inline constexpr std::uint32_t kOutputTechnologyUdiEmbedded = 13;
inline constexpr std::uint32_t kOutputTechnologyInternal = 0x80000000;
inline constexpr std::uint32_t kModeInfoTypeSource = 1;
inline constexpr std::uint32_t kModeInfoTypeTarget = 2;
inline constexpr std::uint32_t kPathModeIdxInvalid = 0xFFFFFFFF;
// The DisplayConfigGetDeviceInfo request type for a target's name; its packet is in
// platform/display_config_records.hpp.
inline constexpr std::uint32_t kDeviceInfoGetTargetName = 2;

struct Luid {
    std::uint32_t low_part = 0;
    std::int32_t high_part = 0;
    bool operator==(const Luid&) const = default;
};

struct Rational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
};

// DISPLAYCONFIG_PATH_INFO.
struct DisplayConfigPathSource {
    Luid adapter_id;
    std::uint32_t id = 0;
    std::uint32_t mode_info_idx = kPathModeIdxInvalid;
    std::uint32_t status_flags = 0;
};
struct DisplayConfigPathTarget {
    Luid adapter_id;
    std::uint32_t id = 0;
    std::uint32_t mode_info_idx = kPathModeIdxInvalid;
    std::uint32_t output_technology = 0;
    std::uint32_t rotation = 0;
    std::uint32_t scaling = 0;
    Rational refresh_rate;
    std::uint32_t scan_line_ordering = 0;
    std::int32_t target_available = 0;  // BOOL
    std::uint32_t status_flags = 0;
};
struct DisplayConfigPathInfo {
    DisplayConfigPathSource source_info;
    DisplayConfigPathTarget target_info;
    std::uint32_t flags = 0;
};

// DISPLAYCONFIG_MODE_INFO; of its union only the source mode is modelled, the other variants
// are kept as the raw bytes they occupy.
struct DisplayConfigSourceMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixel_format = 0;
    std::int32_t position_x = 0;
    std::int32_t position_y = 0;
};
struct DisplayConfigModeInfo {
    std::uint32_t info_type = 0;
    std::uint32_t id = 0;
    Luid adapter_id;
    DisplayConfigSourceMode source_mode;  // meaningful when info_type is kModeInfoTypeSource
};

class DisplayConfig {
public:
    virtual ~DisplayConfig() = default;
    // GetDisplayConfigBufferSizes: returns the status (0 success).
    virtual std::int32_t get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                         std::uint32_t* num_mode_elements) = 0;
    // QueryDisplayConfig without the topology output: *num_* hold the array sizes on entry and the
    // counts written on return; arrays too small give 122.
    virtual std::int32_t query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                              DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                              DisplayConfigModeInfo* modes) = 0;
    // DisplayConfigGetDeviceInfo: packet is the whole request, header first; its size field must
    // match the request type's size.
    virtual std::int32_t display_config_get_device_info(std::span<std::uint8_t> packet) = 0;
};

}  // namespace zorvan::win
