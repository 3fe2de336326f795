#pragma once
// ATA SMART READ DATA through Windows' ATA pass-through: the request, the returned status, the
// attribute table of the data sector, and the report's health values from the attributes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/drive_records.hpp"
#include "scanner/model/report.hpp"
#include "scanner/storage/nvme_health.hpp"

namespace zorvan::scanner {

// The status register of the returned task file; the data sector follows the header.
inline constexpr std::size_t kAtaStatusAt = win::ata_pass_through_ex::kCurrentTaskFileAt + win::ata_task_file::kStatus;
inline constexpr std::size_t kAtaDataAt = win::ata_pass_through_ex::kSize;

struct SmartAttribute {
    std::uint8_t id = 0;
    std::uint8_t value = 0;  // the normalized current value
    std::uint8_t worst = 0;
    std::uint64_t raw = 0;  // six bytes, little-endian
    bool operator==(const SmartAttribute&) const = default;
};

// The pass-through header for SMART READ DATA (drive ready required, data in, 512 bytes,
// 5 seconds) followed by a zero-filled data area; the same buffer takes the reply.
std::array<std::uint8_t, kHealthRequestSize> build_ata_smart_request();

// The attributes of a 512-byte SMART data sector whose id is not 0, in slot order (a shorter
// block gives the slots it holds whole).
std::vector<SmartAttribute> smart_attributes(std::span<const std::uint8_t> sector);

// The health values of the attributes; a drive with rotating media reports no remaining life.
Smart smart_from_ata(const std::vector<SmartAttribute>& attributes, MediaType media);

}  // namespace zorvan::scanner
