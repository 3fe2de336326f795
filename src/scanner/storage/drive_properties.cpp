/*
 * Turns the STORAGE_DEVICE_DESCRIPTOR and DEVICE_SEEK_PENALTY_DESCRIPTOR replies into
 * DriveProperties. query_device_properties sends the descriptor query and parses it, returning
 * SkipDrive for virtual and Storage Spaces disks. It then fills the media type: NVMe drives are
 * set to SSD directly, and other drives are classified from the seek-penalty query. Text fields
 * are found through offsets stored in the reply, decoded leniently, and cut to their limits.
 */
#include "scanner/storage/drive_properties.hpp"

#include <algorithm>
#include <string_view>

#include "base/lower_case.hpp"
#include "base/text.hpp"
#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"
#include "scanner/storage/storage_query.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

namespace descriptor = win::storage_device_descriptor;
namespace seek_penalty = win::device_seek_penalty_descriptor;

// A text the descriptor points at: read when the reply holds its offset field, the offset is
// not 0 and lies within the reply; it runs to the first 0 byte or the reply's end.
std::optional<std::string> descriptor_text(std::span<const std::uint8_t> reply, std::size_t offset_at) {
    const std::uint64_t length = reply.size();
    // The offset field is 4 bytes wide, so a reply that ends inside it yields no text.
    if (length < offset_at + 4) return std::nullopt;
    const std::uint64_t offset = win::le_u32(reply, offset_at);
    // An offset equal to the reply length passes this check and gives an empty span, so the text
    // is read from no bytes.
    if (offset == 0 || offset > length) return std::nullopt;
    const auto rest = reply.subspan(static_cast<std::size_t>(offset));
    // Without a 0 byte, the text runs to the end of the reply.
    const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    const std::string_view bytes(reinterpret_cast<const char*>(rest.data()),
                                 static_cast<std::size_t>(end - rest.begin()));
    // Every text is first cut to kModelLimit; serial and firmware are cut again to their smaller
    // limits by cut_again.
    return base::clean_text_lossy(base::decode_utf8_lossy(bytes), kModelLimit);
}

std::optional<std::string> cut_again(const std::optional<std::string>& text, std::size_t limit) {
    return text ? base::clean_text(*text, limit) : std::nullopt;
}

}  // namespace

DriveBus drive_bus_of(std::uint32_t bus_type) {
    switch (bus_type) {
        case win::kBusTypeAta:
        // ATA and SATA both map to Sata; any bus not listed, RAID included, maps to Other.
        case win::kBusTypeSata: return DriveBus::Sata;
        case win::kBusTypeUsb: return DriveBus::Usb;
        case win::kBusTypeNvme: return DriveBus::Nvme;
        default: return DriveBus::Other;
    }
}

std::optional<std::string> drive_model(const std::optional<std::string>& vendor,
                                       const std::optional<std::string>& product) {
    if (!product) return std::nullopt;
    std::string model;
    if (!vendor || base::ascii_iequal(*vendor, "nvme") ||
        base::unicode_lower(*product).starts_with(base::unicode_lower(*vendor))) {
        model = *product;
    } else {
        model = *vendor + " " + *product;
    }
    return base::clean_text(std::move(model), kModelLimit);
}

std::optional<DriveProperties> parse_device_descriptor(std::span<const std::uint8_t> reply) {
    DriveProperties p;
    // A reply too short to hold the bus type leaves bus_type 0 and skips the virtual-disk check,
    // so the drive is still listed.
    if (reply.size() >= descriptor::kBusTypeAt + 4) {
        p.bus_type = win::le_u32(reply, descriptor::kBusTypeAt);
        if (p.bus_type == win::kBusTypeVirtual || p.bus_type == win::kBusTypeFileBackedVirtual ||
            p.bus_type == win::kBusTypeSpaces) {
            return std::nullopt;
        }
    }
    p.model = drive_model(descriptor_text(reply, descriptor::kVendorIdOffsetAt),
                          descriptor_text(reply, descriptor::kProductIdOffsetAt));
    p.firmware = cut_again(descriptor_text(reply, descriptor::kProductRevisionOffsetAt), kFirmwareLimit);
    p.serial = cut_again(descriptor_text(reply, descriptor::kSerialNumberOffsetAt), kSerialLimit);
    p.bus = drive_bus_of(p.bus_type);
    // The check uses > so that the index exists in the reply before it is read.
    p.removable = reply.size() > descriptor::kRemovableMediaAt && reply[descriptor::kRemovableMediaAt] != 0;
    return p;
}

MediaType media_from_seek_penalty(std::span<const std::uint8_t> reply) {
    if (reply.size() <= seek_penalty::kIncursSeekPenaltyAt) return MediaType::Unknown;
    return reply[seek_penalty::kIncursSeekPenaltyAt] != 0 ? MediaType::Hdd : MediaType::Ssd;
}

PropertiesOutcome query_device_properties(win::Files& files, win::Handle drive) {
    const auto descriptor = query_storage_property(files, drive, win::kStorageDeviceProperty, kDeviceDescriptorSize);
    // The Windows error code is kept alongside the text so that the caller can test it for access
    // denied.
    if (!descriptor)
        return PropertiesError{descriptor.error(), win32_error_text("StorageDeviceProperty", descriptor.error())};
    auto properties = parse_device_descriptor(*descriptor);
    if (!properties) return SkipDrive{};
    if (properties->bus_type == win::kBusTypeNvme) {
        properties->media_type = MediaType::Ssd;  // flash by definition: no seek-penalty query
    } else {
        const auto penalty = query_storage_property(files, drive, win::kStorageDeviceSeekPenaltyProperty,
                                                    static_cast<std::uint32_t>(seek_penalty::kSize));
        // A failed seek-penalty query makes the media type Unknown rather than failing the drive.
        properties->media_type = penalty ? media_from_seek_penalty(*penalty) : MediaType::Unknown;
    }
    return std::move(*properties);
}

}  // namespace zorvan::scanner
