#include "scanner/parse/smbios.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/firmware_table_records.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

namespace {

// The size of the string set that starts at `area` (the rest of the table): up to and
// including the first two 0 bytes in a row. A set without them, which only the last structure
// of a cut table can have, runs to the end of the table; the walk never reads past it.
std::size_t string_set_size(std::span<const std::uint8_t> area) {
    for (std::size_t p = 0; p + 1 < area.size(); ++p) {
        if (area[p] == 0 && area[p + 1] == 0) return p + 2;
    }
    return area.size();
}

std::vector<std::span<const std::uint8_t>> split_strings(std::span<const std::uint8_t> set) {
    std::vector<std::span<const std::uint8_t>> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= set.size(); ++i) {
        if (i == set.size() || set[i] == 0) {
            if (i > start) out.push_back(set.subspan(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

std::optional<std::uint8_t> SmbiosStructure::byte_at(std::size_t offset) const {
    if (offset >= formatted.size()) return std::nullopt;
    return formatted[offset];
}

std::optional<std::uint16_t> SmbiosStructure::word_at(std::size_t offset) const {
    if (offset > formatted.size() || formatted.size() - offset < 2) return std::nullopt;
    return win::le_u16(formatted, offset);
}

std::optional<std::uint32_t> SmbiosStructure::dword_at(std::size_t offset) const {
    if (offset > formatted.size() || formatted.size() - offset < 4) return std::nullopt;
    return win::le_u32(formatted, offset);
}

std::optional<std::string_view> SmbiosStructure::string_at(std::size_t offset) const {
    const auto number = byte_at(offset);
    if (!number || *number == 0 || *number > strings.size()) return std::nullopt;
    const auto text = strings[*number - 1];
    return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

bool SmbiosTable::version_at_least(std::uint8_t at_least_major, std::uint8_t at_least_minor) const {
    return major > at_least_major || (major == at_least_major && minor >= at_least_minor);
}

const SmbiosStructure* SmbiosTable::first_of(std::uint8_t type) const {
    const auto it =
        std::find_if(structures.begin(), structures.end(), [type](const SmbiosStructure& s) { return s.type == type; });
    return it == structures.end() ? nullptr : &*it;
}

base::Result<SmbiosTable, std::string> parse_rsmb(std::span<const std::uint8_t> bytes) {
    namespace block = win::raw_smbios_data;
    namespace structure = win::smbios_structure_header;
    const std::uint64_t count = bytes.size();
    if (count < block::kSize) {
        return base::make_err("RSMB buffer too short (" + std::to_string(count) + " bytes)");
    }
    SmbiosTable table;
    table.major = bytes[block::kMajorVersionAt];
    table.minor = bytes[block::kMinorVersionAt];
    // The length is the firmware's word: every size below is checked in 64 bits before a byte
    // is touched.
    const std::uint64_t length = win::le_u32(bytes, block::kLengthAt);
    if (block::kSize + length > count) {
        return base::make_err("RSMB header length " + std::to_string(length) + " exceeds buffer (" +
                              std::to_string(count - block::kSize) + " bytes)");
    }

    std::span<const std::uint8_t> rest = bytes.subspan(block::kSize, static_cast<std::size_t>(length));
    while (rest.size() >= structure::kSize) {
        const std::size_t formatted_length = rest[structure::kLengthAt];
        if (formatted_length < structure::kSize || formatted_length > rest.size()) break;
        const auto strings_area = rest.subspan(formatted_length);
        // A table cut inside the last structure's strings keeps that structure: its formatted
        // area is whole, and the texts that are there are the firmware's.
        const std::size_t set_size = string_set_size(strings_area);
        SmbiosStructure s;
        s.type = rest[structure::kTypeAt];
        s.handle = win::le_u16(rest, structure::kHandleAt);
        s.formatted = rest.first(formatted_length);
        s.strings = split_strings(strings_area.first(set_size));
        table.structures.push_back(std::move(s));
        if (rest[structure::kTypeAt] == kSmbiosEndOfTable) break;
        rest = strings_area.subspan(set_size);
    }
    return table;
}

std::optional<std::string> smbios_text(const SmbiosStructure& s, std::size_t offset) {
    const auto raw = s.string_at(offset);
    if (!raw) return std::nullopt;
    return base::clean_text_lossy(base::decode_utf8_lossy(*raw), kSmbiosTextLimit);
}

std::optional<std::string> smbios_text(const SmbiosStructure& s, std::size_t offset, std::size_t limit) {
    auto text = smbios_text(s, offset);
    if (!text) return std::nullopt;
    return base::clean_text(std::move(*text), limit);
}

}  // namespace zorvan::scanner
