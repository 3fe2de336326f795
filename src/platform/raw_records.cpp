#include "platform/raw_records.hpp"

#include <map>

#include "platform/win.hpp"

namespace zorvan::win {

namespace {
void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

std::optional<std::vector<std::uint8_t>> build_raw_smbios(std::uint8_t major, std::uint8_t minor,
                                                          std::uint8_t dmi_revision,
                                                          std::span<const std::uint8_t> table) {
    // The whole block must also fit the firmware call's 32-bit size.
    const std::uint64_t total = std::uint64_t{kRawSmbiosHeaderSize} + table.size();
    if (total > 0xFFFFFFFFull) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    out[0] = 0;
    out[1] = major;
    out[2] = minor;
    out[3] = dmi_revision;
    put_u32(out, 4, static_cast<std::uint32_t>(table.size()));
    std::copy(table.begin(), table.end(), out.begin() + kRawSmbiosHeaderSize);
    return out;
}

std::vector<std::uint8_t> build_processor_records(std::uint32_t relation,
                                                  const std::vector<std::vector<std::uint32_t>>& units) {
    std::vector<std::uint8_t> out;
    for (const auto& unit : units) {
        std::map<std::uint16_t, std::uint64_t> masks;  // group -> affinity mask
        for (std::uint32_t cpu : unit) masks[static_cast<std::uint16_t>(cpu / 64)] |= std::uint64_t{1} << (cpu % 64);
        const std::size_t size =
            kProcessorRecordHeaderSize + kProcessorRelationshipFixedSize + kGroupAffinitySize * masks.size();
        const std::size_t at = out.size();
        out.resize(at + size, 0);
        put_u32(out, at, relation);
        put_u32(out, at + 4, static_cast<std::uint32_t>(size));
        out[at + 8] = (relation == kRelationProcessorCore && unit.size() > 1) ? kLtpPcSmt : 0;
        put_u16(out, at + 8 + 22, static_cast<std::uint16_t>(masks.size()));
        std::size_t g = at + kProcessorRecordHeaderSize + kProcessorRelationshipFixedSize;
        for (const auto& [group, mask] : masks) {
            put_u64(out, g, mask);
            put_u16(out, g + 8, group);
            g += kGroupAffinitySize;
        }
    }
    return out;
}

}  // namespace zorvan::win
