/*
 * Builds two byte records into zero-filled vectors with little-endian fields at the layout
 * offsets. build_raw_smbios puts the RawSMBIOSData header before an SMBIOS structure table.
 * build_processor_records concatenates one processor record per unit, each carrying a group
 * affinity mask for every group its processors fall in.
 */
#include "platform/raw_records.hpp"

#include <algorithm>
#include <map>

#include "platform/firmware_table_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/processor_records.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

std::optional<std::vector<std::uint8_t>> build_raw_smbios(std::uint8_t major, std::uint8_t minor,
                                                          std::uint8_t dmi_revision,
                                                          std::span<const std::uint8_t> table) {
    namespace header = raw_smbios_data;
    // The whole block must also fit the firmware call's 32-bit size.
    const std::uint64_t total = std::uint64_t{header::kSize} + table.size();
    // The sum is taken in 64 bits, so header plus table cannot wrap before the comparison.
    if (total > 0xFFFFFFFFull) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    out[header::kCallingMethodAt] = 0;
    out[header::kMajorVersionAt] = major;
    out[header::kMinorVersionAt] = minor;
    out[header::kDmiRevisionAt] = dmi_revision;
    // Length counts the table alone, not the header.
    put_le<std::uint32_t>(out, header::kLengthAt, static_cast<std::uint32_t>(table.size()));
    std::copy(table.begin(), table.end(), out.begin() + header::kSize);
    return out;
}

std::vector<std::uint8_t> build_processor_records(std::uint32_t relation,
                                                  const std::vector<std::vector<std::uint32_t>>& units) {
    namespace record = logical_processor_information_ex;
    namespace processor = processor_relationship;
    std::vector<std::uint8_t> out;
    for (const auto& unit : units) {
        // The map keeps groups in ascending order, so masks are written by group number; a
        // processor listed twice sets the same bit once.
        std::map<std::uint16_t, std::uint64_t> masks;  // group -> affinity mask
        // Processor 70 goes to group 1, bit 6; processor 3 to group 0, bit 3; a unit holding both
        // gets two masks and a record of 8 + 24 + 32 = 64 bytes.
        for (std::uint32_t cpu : unit) masks[static_cast<std::uint16_t>(cpu / 64)] |= std::uint64_t{1} << (cpu % 64);
        const std::size_t size = record::kHeaderSize + processor::kFixedSize + group_affinity::kSize * masks.size();
        const std::size_t at = out.size();
        out.resize(at + size, 0);
        // The spans are taken after the resize, since growing out may move its storage.
        const std::span<std::uint8_t> bytes = std::span(out).subspan(at);
        const std::span<std::uint8_t> relationship = bytes.subspan(record::kProcessorAt);
        put_le<std::uint32_t>(bytes, record::kRelationshipAt, relation);
        put_le<std::uint32_t>(bytes, record::kSizeAt, static_cast<std::uint32_t>(size));
        // Only a core listing more than one processor gets the SMT flag; packages always get 0.
        relationship[processor::kFlagsAt] = (relation == kRelationProcessorCore && unit.size() > 1) ? kLtpPcSmt : 0;
        put_le<std::uint16_t>(relationship, processor::kGroupCountAt, static_cast<std::uint16_t>(masks.size()));
        std::size_t g = processor::kFixedSize;
        for (const auto& [group, mask] : masks) {
            put_le<std::uint64_t>(relationship, g + group_affinity::kMaskAt, mask);
            put_le<std::uint16_t>(relationship, g + group_affinity::kGroupAt, group);
            g += group_affinity::kSize;
        }
    }
    // No units gives an empty vector; an empty unit gives a 32-byte record with a GroupCount of 0.
    return out;
}

}  // namespace zorvan::win
