#pragma once
// The byte records of the firmware-table call (GetSystemFirmwareTable with the provider
// kFirmwareProviderRsmb), field by field: what the backends write around the firmware's SMBIOS
// table and what the scanner's parser (and the Linux memory stand-in) read back. Offsets are in
// bytes from the record's start; numbers are little-endian.
#include <cstddef>

#include "platform/record_layout.hpp"

namespace zorvan::win {

// RawSMBIOSData: the header Windows puts before the SMBIOS structure table, which follows it
// directly and is Length bytes long. The version is the table's; the calling method and the
// DMI revision are carried but not read.
namespace raw_smbios_data {
inline constexpr std::size_t kCallingMethodAt = 0;  // one byte
inline constexpr std::size_t kMajorVersionAt = 1;   // one byte
inline constexpr std::size_t kMinorVersionAt = 2;   // one byte
inline constexpr std::size_t kDmiRevisionAt = 3;    // one byte
inline constexpr std::size_t kLengthAt = 4;         // 32 bits: the structure table's size in bytes
inline constexpr std::size_t kSize = 8;             // the header; the structure table starts here
static_assert(
    misplaced_field(
        {{kCallingMethodAt, 1}, {kMajorVersionAt, 1}, {kMinorVersionAt, 1}, {kDmiRevisionAt, 1}, {kLengthAt, 4}},
        kSize) == kEveryFieldInPlace);
}  // namespace raw_smbios_data

// The header of every structure in the table. Its length byte is the formatted area's, these
// four bytes included; the structure's string set follows the formatted area.
namespace smbios_structure_header {
inline constexpr std::size_t kTypeAt = 0;    // one byte
inline constexpr std::size_t kLengthAt = 1;  // one byte
inline constexpr std::size_t kHandleAt = 2;  // 16 bits
inline constexpr std::size_t kSize = 4;
static_assert(misplaced_field({{kTypeAt, 1}, {kLengthAt, 1}, {kHandleAt, 2}}, kSize) == kEveryFieldInPlace);
}  // namespace smbios_structure_header

}  // namespace zorvan::win
