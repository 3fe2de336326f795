#pragma once
// Builders of the byte records some Windows calls answer, shared by the backends: the
// RawSMBIOSData block of the firmware-table call (platform/firmware_table_records.hpp) and the
// processor records of GetLogicalProcessorInformationEx (platform/processor_records.hpp).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorvan::win {

// The header (calling method 0, the version, the DMI revision, the table's length) followed by
// the structure table. None when the block does not fit the 32-bit length and size.
std::optional<std::vector<std::uint8_t>> build_raw_smbios(std::uint8_t major, std::uint8_t minor,
                                                          std::uint8_t dmi_revision,
                                                          std::span<const std::uint8_t> table);

// One processor record (core or package) per entry of units, each entry the logical processor
// numbers it holds (processor n sits in group n / 64, bit n % 64). A core with more than one
// logical processor carries the SMT flag.
std::vector<std::uint8_t> build_processor_records(std::uint32_t relation,
                                                  const std::vector<std::vector<std::uint32_t>>& units);

}  // namespace zorvan::win
