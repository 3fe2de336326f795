#pragma once
// Builders of the byte records some Windows calls answer, shared by the backends: the
// RawSMBIOSData block of the firmware-table call and the processor records of
// GetLogicalProcessorInformationEx.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorvan::win {

// The 8-byte header (calling-method flag 0, major, minor, DMI revision, u32 length) followed by
// the structure table. None when the table does not fit the 32-bit length field.
std::optional<std::vector<std::uint8_t>> build_raw_smbios(std::uint8_t major, std::uint8_t minor,
                                                          std::uint8_t dmi_revision,
                                                          std::span<const std::uint8_t> table);

// One processor record (core or package) per entry of units, each entry the logical processor
// numbers it holds (processor n sits in group n / 64, bit n % 64). A core with more than one
// logical processor carries the SMT flag.
std::vector<std::uint8_t> build_processor_records(std::uint32_t relation,
                                                  const std::vector<std::vector<std::uint32_t>>& units);

}  // namespace zorvan::win
