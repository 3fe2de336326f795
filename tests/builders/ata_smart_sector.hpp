#pragma once
// The 512-byte ATA SMART data sector (revision, 30 attribute slots of 12 bytes from byte 2,
// checksum in the last byte) and the ATA pass-through reply that carries it: the 48-byte
// ATA_PASS_THROUGH_EX header whose returned task file holds the status at byte 46, then the
// sector.
#include <cstdint>
#include <vector>

#include "builders/storage_descriptor.hpp"

namespace zorvan::testing {

struct AtaAttribute {
    std::uint8_t id = 0;
    std::uint8_t value = 100;
    std::uint8_t worst = 100;
    std::uint64_t raw = 0;  // six bytes
};

// The attributes fill the slots in order (at most 30); the rest stay 0.
inline std::vector<std::uint8_t> ata_smart_sector(const std::vector<AtaAttribute>& attributes) {
    std::vector<std::uint8_t> out(512, 0);
    out[0] = 0x10;  // data structure revision
    for (std::size_t slot = 0; slot < attributes.size() && slot < 30; ++slot) {
        const auto& a = attributes[slot];
        const std::size_t at = 2 + slot * 12;
        out[at] = a.id;
        out[at + 1] = 0x03;  // flags: pre-fail, online
        out[at + 3] = a.value;
        out[at + 4] = a.worst;
        for (std::size_t i = 0; i < 6; ++i) out[at + 5 + i] = static_cast<std::uint8_t>(a.raw >> (8 * i));
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 511; ++i) sum = static_cast<std::uint8_t>(sum + out[i]);
    out[511] = static_cast<std::uint8_t>(0x100 - sum);
    return out;
}

inline std::vector<std::uint8_t> ata_reply(const std::vector<std::uint8_t>& sector, std::uint8_t status = 0x50) {
    std::vector<std::uint8_t> out(48, 0);
    out[0] = 48;
    out[2] = 0x03;
    set_u32(out, 8, 512);
    set_u32(out, 12, 5);
    out[24] = 48;
    const std::uint8_t task_file[8] = {0x00, 0x01, 0x01, 0x4F, 0xC2, 0xA0, status, 0x00};
    for (std::size_t i = 0; i < 8; ++i) out[40 + i] = task_file[i];
    out.insert(out.end(), sector.begin(), sector.end());
    return out;
}

}  // namespace zorvan::testing
