/*
 * Reads the PCI vendor and device ids out of a hardware id and sorts a graphics adapter into
 * dedicated, integrated or unknown. The sorting uses the vendor, then an Intel device range or,
 * for AMD, words in the adapter's description.
 */
#include "scanner/sections/gpu_ids.hpp"

#include <charconv>

#include "base/text.hpp"

namespace zorvan::scanner {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Intel's discrete Arc cards: the DG2 range and the E2xx devices.
bool is_intel_dedicated(std::uint32_t device) {
    // For example, 0xE20B and 0x56A0 count as dedicated, while 0x9A49 counts as integrated.
    return (device & 0xFF00) == 0xE200 || (device >= 0x5690 && device <= 0x56FF);
}

GpuKind amd_kind(const std::optional<std::string>& description) {
    // The dedicated words are checked first, so "radeon pro graphics" counts as Dedicated. " rx "
    // needs a blank on both sides. A missing description gives Unknown.
    const std::string words = base::ascii_lower(description.value_or(""));
    for (const char* word : {" rx ", "radeon pro", "firepro"}) {
        if (words.find(word) != std::string::npos) return GpuKind::Dedicated;
    }
    for (const char* word : {"graphics", "vega"}) {
        if (words.find(word) != std::string::npos) return GpuKind::Integrated;
    }
    return GpuKind::Unknown;
}

}  // namespace

// Only the first occurrence of the tag is tried, and it needs exactly four hex digits after it.
// "VEN_10DE" gives "10DE", while "VEN_10D" at the end gives none.
std::optional<std::string> find_hex_tag(std::string_view text, std::string_view tag) {
    const std::size_t at = text.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = text.substr(at + tag.size(), 4);
    if (digits.size() != 4) return std::nullopt;
    for (const char c : digits) {
        if (!is_hex_digit(c)) return std::nullopt;
    }
    return std::string(digits);
}

std::optional<PciIds> parse_pci_ids(std::string_view hardware_id) {
    const std::string upper = ascii_upper(hardware_id);
    constexpr std::string_view kPrefix = "PCI\\";
    // The whole id is upper-cased first, so any case matches and the digits come back in the
    // upper-case form that gpu_kind compares against. For example, "pci\ven_10de&dev_2684" gives
    // {"10DE", "2684"}.
    if (upper.size() < 4 || !std::string_view(upper).starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = std::string_view(upper).substr(kPrefix.size());
    auto vendor = find_hex_tag(rest, "VEN_");
    auto device = find_hex_tag(rest, "DEV_");
    if (!vendor || !device) return std::nullopt;
    return PciIds{std::move(*vendor), std::move(*device)};
}

GpuKind gpu_kind(const PciIds& ids, const std::optional<std::string>& description) {
    if (ids.vendor == "10DE") return GpuKind::Dedicated;
    if (ids.vendor == "8086") {
        std::uint16_t device = 0;  // 0 when the text is no number; the four-digit form prevents that
        (void)std::from_chars(ids.device.data(), ids.device.data() + ids.device.size(), device, 16);
        return is_intel_dedicated(device) ? GpuKind::Dedicated : GpuKind::Integrated;
    }
    if (ids.vendor == "1002") return amd_kind(description);
    return GpuKind::Unknown;
}

}  // namespace zorvan::scanner
