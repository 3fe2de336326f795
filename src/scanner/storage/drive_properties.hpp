#pragma once
// What Windows' storage stack tells about one open physical drive before its health is read:
// its texts, its bus, removable media and whether it is solid-state. It also decides which
// drives are not listed at all (virtual disks, file-backed virtual disks, Storage Spaces).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

inline constexpr std::size_t kModelLimit = 256;
inline constexpr std::size_t kSerialLimit = 128;
inline constexpr std::size_t kFirmwareLimit = 64;
// The device descriptor is asked for with this many bytes; its texts follow its fixed part.
inline constexpr std::uint32_t kDeviceDescriptorSize = 1024;

struct DriveProperties {
    std::optional<std::string> model;
    std::optional<std::string> serial;
    std::optional<std::string> firmware;
    std::uint32_t bus_type = 0;  // Windows' STORAGE_BUS_TYPE; 0 when the reply is too short
    bool removable = false;
    MediaType media_type = MediaType::Unknown;
    DriveBus bus = DriveBus::Other;
};

// The drive is not listed (a virtual disk or a Storage Spaces disk).
struct SkipDrive {};

// The failed descriptor query: its Windows error code and text.
struct PropertiesError {
    std::uint32_t code = 0;
    std::string text;
};

using PropertiesOutcome = std::variant<DriveProperties, SkipDrive, PropertiesError>;

DriveBus drive_bus_of(std::uint32_t bus_type);

// The model from the descriptor's vendor and product texts (both already cleaned): the product
// alone when the vendor is missing, is "NVMe", or already starts the product (ignoring case).
std::optional<std::string> drive_model(const std::optional<std::string>& vendor,
                                       const std::optional<std::string>& product);

// A STORAGE_DEVICE_DESCRIPTOR reply (the bytes the driver returned): the properties with
// media_type unknown, or none for a drive that is not listed.
std::optional<DriveProperties> parse_device_descriptor(std::span<const std::uint8_t> reply);

// A DEVICE_SEEK_PENALTY_DESCRIPTOR reply: hdd when the drive pays for seeks, ssd when not,
// unknown when the reply is too short to say.
MediaType media_from_seek_penalty(std::span<const std::uint8_t> reply);

// Both queries on a drive the caller opened (access 0 is enough) and keeps.
PropertiesOutcome query_device_properties(win::Files& files, win::Handle drive);

}  // namespace zorvan::scanner
