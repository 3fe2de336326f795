#pragma once
// The firmware's SMBIOS table as GetSystemFirmwareTable("RSMB") hands it out: a header (the
// version and the table's length) and the structure table, both laid out in
// platform/firmware_table_records.hpp. The parser borrows from those bytes; nothing is copied
// until a field becomes a report text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zorvan::scanner {

inline constexpr std::uint8_t kSmbiosSystemInformation = 1;
inline constexpr std::uint8_t kSmbiosBaseboard = 2;
inline constexpr std::uint8_t kSmbiosMemoryArray = 16;
inline constexpr std::uint8_t kSmbiosMemoryDevice = 17;
inline constexpr std::uint8_t kSmbiosEndOfTable = 127;

// Strings of the table become report texts cut to this many characters first; each field may
// cut them further.
inline constexpr std::size_t kSmbiosTextLimit = 256;

struct SmbiosStructure {
    std::uint8_t type = 0;
    std::uint16_t handle = 0;
    std::span<const std::uint8_t> formatted;             // from the type byte on, its stated length
    std::vector<std::span<const std::uint8_t>> strings;  // the non-empty texts of the string set

    // A field of the formatted area (little-endian); none when the area ends before it.
    std::optional<std::uint8_t> byte_at(std::size_t offset) const;
    std::optional<std::uint16_t> word_at(std::size_t offset) const;
    std::optional<std::uint32_t> dword_at(std::size_t offset) const;

    // The string that the byte at offset refers to (numbered from 1); none when the area ends
    // before the byte, the number is 0, or it lies past the string set.
    std::optional<std::string_view> string_at(std::size_t offset) const;
};

struct SmbiosTable {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::vector<SmbiosStructure> structures;  // in table order, the end-of-table one included

    // Whether the table's version is major.minor or later.
    bool version_at_least(std::uint8_t at_least_major, std::uint8_t at_least_minor) const;
    // The first structure of a type, or null.
    const SmbiosStructure* first_of(std::uint8_t type) const;
};

// Parses the firmware's block. Fails only on a header that does not fit the bytes; a structure
// header that is cut short or malformed ends the walk with the structures read before it, and a
// string set without its two closing 0 bytes runs to the end of the table.
base::Result<SmbiosTable, std::string> parse_rsmb(std::span<const std::uint8_t> bytes);
// The table borrows the bytes: a temporary block would leave it pointing at freed memory.
base::Result<SmbiosTable, std::string> parse_rsmb(std::vector<std::uint8_t>&&) = delete;

// A string field as the report keeps it: decoded as UTF-8 (replacement characters for broken
// sequences), cleaned and cut to kSmbiosTextLimit characters.
std::optional<std::string> smbios_text(const SmbiosStructure& s, std::size_t offset);

// The same text cut again to a field's own, shorter limit (serials, module names).
std::optional<std::string> smbios_text(const SmbiosStructure& s, std::size_t offset, std::size_t limit);

}  // namespace zorvan::scanner
