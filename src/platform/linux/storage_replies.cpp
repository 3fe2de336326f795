/*
 * Assembles disk replies as byte vectors, each zero-filled to its fixed size before little-endian
 * fields are written at the layout offsets from drive_records.hpp. Only device_descriptor grows
 * past its fixed part, as it appends its texts, so its size header is written last.
 */
#include "platform/linux/storage_replies.hpp"

#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::uint32_t kFileDeviceDisk = 7;
constexpr std::uint32_t kRemovableMedia = 11;  // MEDIA_TYPE
constexpr std::uint32_t kFixedMedia = 12;
constexpr std::uint32_t kHeads = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

}  // namespace

std::vector<std::uint8_t> device_descriptor(const BlockDisk& disk) {
    namespace layout = storage_device_descriptor;
    // Zero-filling leaves reserved bytes at 0 and leaves the offset of each absent text at 0,
    // which marks that text as absent.
    std::vector<std::uint8_t> out(layout::kFixedSize, 0);
    out[layout::kRemovableMediaAt] = disk.removable ? 1 : 0;
    put_le<std::uint32_t>(out, layout::kBusTypeAt, disk.bus_type);
    // Pairs each offset field with its optional text so that one loop appends the texts in this
    // order.
    const std::pair<std::size_t, const std::optional<std::string>*> texts[] = {
        {layout::kVendorIdOffsetAt, &disk.vendor},
        {layout::kProductIdOffsetAt, &disk.product},
        {layout::kProductRevisionOffsetAt, &disk.revision},
        {layout::kSerialNumberOffsetAt, &disk.serial}};
    for (const auto& [offset_at, text] : texts) {
        if (!*text) continue;
        // The offset is the current end, where the text is about to go: after a fixed part of F
        // bytes, a vendor "ATA" gets offset F and the next text starts at F + 4.
        put_le<std::uint32_t>(out, offset_at, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), (*text)->begin(), (*text)->end());
        out.push_back(0);
    }
    // Version holds the fixed part's size, and Size holds the whole block, texts included, known
    // only after the loop.
    put_le<std::uint32_t>(out, storage_descriptor_header::kVersionAt, static_cast<std::uint32_t>(layout::kFixedSize));
    put_le<std::uint32_t>(out, storage_descriptor_header::kSizeAt, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t> seek_penalty_descriptor(bool incurs_seek_penalty) {
    namespace layout = device_seek_penalty_descriptor;
    std::vector<std::uint8_t> out(layout::kSize, 0);
    put_le<std::uint32_t>(out, storage_descriptor_header::kVersionAt, static_cast<std::uint32_t>(layout::kSize));
    put_le<std::uint32_t>(out, storage_descriptor_header::kSizeAt, static_cast<std::uint32_t>(layout::kSize));
    out[layout::kIncursSeekPenaltyAt] = incurs_seek_penalty ? 1 : 0;
    return out;
}

std::vector<std::uint8_t> geometry_ex(std::uint64_t size_bytes, std::uint32_t bytes_per_sector, bool removable) {
    namespace layout = disk_geometry_ex;
    std::vector<std::uint8_t> out(layout::kSize, 0);
    // A cylinder is 255 × 63 sectors; at 512 bytes that is 8,225,280 bytes, so a
    // 1,000,204,886,016-byte disk gets 121,601 cylinders, rounded down.
    const std::uint64_t per_cylinder = std::uint64_t{kHeads} * kSectorsPerTrack * bytes_per_sector;
    // A sector size of 0 makes the divisor 0, so the cylinder count is written as 0 instead of
    // dividing.
    put_le<std::uint64_t>(out, layout::kCylindersAt, per_cylinder != 0 ? size_bytes / per_cylinder : 0);
    put_le<std::uint32_t>(out, layout::kMediaTypeAt, removable ? kRemovableMedia : kFixedMedia);
    put_le<std::uint32_t>(out, layout::kTracksPerCylinderAt, kHeads);
    put_le<std::uint32_t>(out, layout::kSectorsPerTrackAt, kSectorsPerTrack);
    put_le<std::uint32_t>(out, layout::kBytesPerSectorAt, bytes_per_sector);
    // DiskSize carries the exact byte count, which the cylinder count loses to rounding.
    put_le<std::uint64_t>(out, layout::kDiskSizeAt, size_bytes);
    return out;
}

std::vector<std::uint8_t> device_number(std::uint32_t number, std::uint32_t partition) {
    namespace layout = storage_device_number;
    std::vector<std::uint8_t> out(layout::kSize, 0);
    // Every device number reply names the disk device type; number and partition pass through as
    // given.
    put_le<std::uint32_t>(out, layout::kDeviceTypeAt, kFileDeviceDisk);
    put_le<std::uint32_t>(out, layout::kDeviceNumberAt, number);
    put_le<std::uint32_t>(out, layout::kPartitionNumberAt, partition);
    return out;
}

}  // namespace zorvan::win::linux_backend
