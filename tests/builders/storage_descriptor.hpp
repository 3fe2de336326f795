#pragma once
// STORAGE_DEVICE_DESCRIPTOR replies as a storage driver writes them: the 40-byte fixed part
// (RemovableMedia at 10, the text offsets at 12, 16, 20, 24, BusType at 28), then each text
// that is present, 0-terminated, in the order vendor, product, revision, serial. Tests change
// single fields afterwards with set_u32 or cut the reply.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::testing {

inline void set_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct StorageDescriptor {
    std::optional<std::string> vendor;
    std::optional<std::string> product;
    std::optional<std::string> revision;
    std::optional<std::string> serial;
    std::uint32_t bus_type = 11;
    bool removable = false;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(40, 0);
        out[10] = removable ? 1 : 0;
        set_u32(out, 28, bus_type);
        const std::pair<std::size_t, const std::optional<std::string>*> texts[] = {
            {12, &vendor}, {16, &product}, {20, &revision}, {24, &serial}};
        for (const auto& [offset_at, text] : texts) {
            if (!*text) continue;
            set_u32(out, offset_at, static_cast<std::uint32_t>(out.size()));
            out.insert(out.end(), (*text)->begin(), (*text)->end());
            out.push_back(0);
        }
        set_u32(out, 0, 40);                                      // Version
        set_u32(out, 4, static_cast<std::uint32_t>(out.size()));  // Size
        return out;
    }
};

// DEVICE_SEEK_PENALTY_DESCRIPTOR: Version, Size, IncursSeekPenalty.
inline std::vector<std::uint8_t> seek_penalty_reply(bool incurs) {
    std::vector<std::uint8_t> out(12, 0);
    set_u32(out, 0, 12);
    set_u32(out, 4, 12);
    out[8] = incurs ? 1 : 0;
    return out;
}

// DISK_GEOMETRY_EX with DiskSize at byte 24.
inline std::vector<std::uint8_t> geometry_reply(std::uint64_t disk_size) {
    std::vector<std::uint8_t> out(32, 0);
    set_u32(out, 20, 512);  // BytesPerSector
    set_u32(out, 24, static_cast<std::uint32_t>(disk_size));
    set_u32(out, 28, static_cast<std::uint32_t>(disk_size >> 32));
    return out;
}

// STORAGE_DEVICE_NUMBER: device type (disk), device number, partition number.
inline std::vector<std::uint8_t> device_number_reply(std::uint32_t number, std::uint32_t partition = 0) {
    std::vector<std::uint8_t> out(12, 0);
    set_u32(out, 0, 7);
    set_u32(out, 4, number);
    set_u32(out, 8, partition);
    return out;
}

}  // namespace zorvan::testing
