#include "platform/linux/storage_replies.hpp"

#include "platform/le_bytes.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::uint32_t kDescriptorFixedSize = 40;
constexpr std::uint32_t kFileDeviceDisk = 7;
constexpr std::uint32_t kRemovableMedia = 11;  // MEDIA_TYPE
constexpr std::uint32_t kFixedMedia = 12;
constexpr std::uint32_t kHeads = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

}  // namespace

std::vector<std::uint8_t> device_descriptor(const BlockDisk& disk) {
    std::vector<std::uint8_t> out(kDescriptorFixedSize, 0);
    out[10] = disk.removable ? 1 : 0;
    put_le<std::uint32_t>(out, 28, disk.bus_type);
    const std::pair<std::size_t, const std::optional<std::string>*> texts[] = {
        {12, &disk.vendor}, {16, &disk.product}, {20, &disk.revision}, {24, &disk.serial}};
    for (const auto& [offset_at, text] : texts) {
        if (!*text) continue;
        put_le<std::uint32_t>(out, offset_at, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), (*text)->begin(), (*text)->end());
        out.push_back(0);
    }
    put_le<std::uint32_t>(out, 0, kDescriptorFixedSize);                    // Version
    put_le<std::uint32_t>(out, 4, static_cast<std::uint32_t>(out.size()));  // Size
    return out;
}

std::vector<std::uint8_t> seek_penalty_descriptor(bool incurs_seek_penalty) {
    std::vector<std::uint8_t> out(12, 0);
    put_le<std::uint32_t>(out, 0, 12);
    put_le<std::uint32_t>(out, 4, 12);
    out[8] = incurs_seek_penalty ? 1 : 0;
    return out;
}

std::vector<std::uint8_t> geometry_ex(std::uint64_t size_bytes, std::uint32_t bytes_per_sector, bool removable) {
    std::vector<std::uint8_t> out(32, 0);
    const std::uint64_t per_cylinder = std::uint64_t{kHeads} * kSectorsPerTrack * bytes_per_sector;
    put_le<std::uint64_t>(out, 0, per_cylinder != 0 ? size_bytes / per_cylinder : 0);
    put_le<std::uint32_t>(out, 8, removable ? kRemovableMedia : kFixedMedia);
    put_le<std::uint32_t>(out, 12, kHeads);
    put_le<std::uint32_t>(out, 16, kSectorsPerTrack);
    put_le<std::uint32_t>(out, 20, bytes_per_sector);
    put_le<std::uint64_t>(out, 24, size_bytes);
    return out;
}

std::vector<std::uint8_t> device_number(std::uint32_t number, std::uint32_t partition) {
    std::vector<std::uint8_t> out(12, 0);
    put_le<std::uint32_t>(out, 0, kFileDeviceDisk);
    put_le<std::uint32_t>(out, 4, number);
    put_le<std::uint32_t>(out, 8, partition);
    return out;
}

}  // namespace zorvan::win::linux_backend
