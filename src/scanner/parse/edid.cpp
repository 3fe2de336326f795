#include "scanner/parse/edid.hpp"

#include <algorithm>
#include <array>

namespace zorvan::scanner {

namespace {

constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::array<std::size_t, 4> kDescriptorOffsets{54, 72, 90, 108};
constexpr std::size_t kExtensionCountOffset = 126;

constexpr std::uint8_t kTagSerialText = 0xFF;
constexpr std::uint8_t kTagDisplayText = 0xFE;
constexpr std::uint8_t kTagMonitorName = 0xFC;

constexpr std::uint8_t kExtensionCta = 0x02;
constexpr std::uint8_t kExtensionDisplayId = 0x70;

// A CTA-861 block: byte 2 is where its detailed timings start (0: none of the data blocks come
// first); byte 127 is the checksum.
constexpr std::size_t kCtaFirstTiming = 4;
constexpr std::size_t kCtaEnd = 127;
constexpr std::uint8_t kCtaMaxStart = 126;

// A DisplayID section inside an extension block: 5 header bytes (tag, version, section length,
// product type, extension count), the data blocks, then the section's checksum; byte 127 is the
// EDID block's own checksum. Each data block is a tag, a revision, a payload length and the
// payload.
constexpr std::size_t kDisplayIdDataStart = 5;
constexpr std::size_t kDisplayIdMaxSection = 121;
constexpr std::size_t kDisplayIdBlockHeader = 3;
constexpr std::uint8_t kDisplayIdTypeITiming = 0x03;    // DisplayID 1.x, clock in 10 kHz
constexpr std::uint8_t kDisplayIdTypeVIITiming = 0x22;  // DisplayID 2.x, clock in 1 kHz
constexpr std::size_t kDisplayIdTimingSize = 20;

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t le24(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | (static_cast<std::uint32_t>(b[at + 2]) << 16);
}

// A timing counts only when every size in it and the pixel clock are non-zero; the total is a
// product of two sums that can pass 32 bits (DisplayID fields are 16 bits wide).
std::optional<EdidTiming> make_timing(std::uint64_t clock_hz, std::uint32_t width, std::uint32_t h_blank,
                                      std::uint32_t height, std::uint32_t v_blank) {
    const std::uint64_t total =
        (static_cast<std::uint64_t>(width) + h_blank) * (static_cast<std::uint64_t>(height) + v_blank);
    if (clock_hz == 0 || width == 0 || height == 0 || total == 0) return std::nullopt;
    return EdidTiming{static_cast<double>(clock_hz) / static_cast<double>(total), width, height};
}

// An 18-byte detailed timing descriptor; the pixel clock counts 10 kHz.
std::optional<EdidTiming> detailed_timing(std::span<const std::uint8_t, kEdidDescriptorSize> d) {
    const std::uint64_t clock = le16(d, 0);
    const std::uint32_t width = d[2] + 256u * (d[4] >> 4);
    const std::uint32_t h_blank = d[3] + 256u * (d[4] & 0x0F);
    const std::uint32_t height = d[5] + 256u * (d[7] >> 4);
    const std::uint32_t v_blank = d[6] + 256u * (d[7] & 0x0F);
    return make_timing(clock * 10'000, width, h_blank, height, v_blank);
}

// A 20-byte DisplayID detailed timing: every field is stored as its value minus 1.
std::optional<EdidTiming> display_id_timing(std::span<const std::uint8_t> t, std::uint64_t clock_unit_hz) {
    const std::uint64_t clock = (static_cast<std::uint64_t>(le24(t, 0)) + 1) * clock_unit_hz;
    return make_timing(clock, le16(t, 4) + 1, le16(t, 6) + 1, le16(t, 12) + 1, le16(t, 14) + 1);
}

void read_base_descriptors(std::span<const std::uint8_t> block, EdidInfo& info) {
    for (const std::size_t offset : kDescriptorOffsets) {
        const auto d = block.subspan(offset).first<kEdidDescriptorSize>();
        if (le16(d, 0) != 0) {
            if (auto timing = detailed_timing(d)) {
                info.timings.push_back(*timing);
                continue;
            }
        }
        // Not a timing: a display descriptor, told by its tag.
        switch (d[3]) {
            case kTagSerialText: info.serial_text = edid_descriptor_text(d); break;
            case kTagMonitorName: info.monitor_name = edid_descriptor_text(d); break;
            case kTagDisplayText:
                if (auto text = edid_descriptor_text(d)) info.display_texts.push_back(std::move(*text));
                break;
            default: break;
        }
    }
}

void read_cta_timings(std::span<const std::uint8_t> block, EdidInfo& info) {
    const std::uint8_t start = block[2];
    if (start > kCtaMaxStart) return;
    for (std::size_t at = std::max<std::size_t>(start, kCtaFirstTiming); at + kEdidDescriptorSize <= kCtaEnd;
         at += kEdidDescriptorSize) {
        const auto piece = block.subspan(at).first<kEdidDescriptorSize>();
        if (le16(piece, 0) == 0) continue;
        if (auto timing = detailed_timing(piece)) info.timings.push_back(*timing);
    }
}

// Laptop panels with fast refresh rates often list those modes only here.
void read_display_id_timings(std::span<const std::uint8_t> block, EdidInfo& info) {
    const std::size_t section = block[2];
    if (section > kDisplayIdMaxSection) return;
    const std::size_t end = kDisplayIdDataStart + section;
    std::size_t at = kDisplayIdDataStart;
    while (at + kDisplayIdBlockHeader <= end) {
        const std::uint8_t tag = block[at];
        const std::size_t length = block[at + 2];
        const std::size_t payload = at + kDisplayIdBlockHeader;
        if (payload + length > end) break;  // a data block running past the section ends the walk
        const std::uint64_t unit = tag == kDisplayIdTypeITiming ? 10'000 : tag == kDisplayIdTypeVIITiming ? 1'000 : 0;
        if (unit != 0) {
            for (std::size_t t = payload; t + kDisplayIdTimingSize <= payload + length; t += kDisplayIdTimingSize) {
                if (auto timing = display_id_timing(block.subspan(t, kDisplayIdTimingSize), unit)) {
                    info.timings.push_back(*timing);
                }
            }
        }
        at = payload + length;
    }
}

}  // namespace

std::optional<std::string> edid_descriptor_text(std::span<const std::uint8_t, kEdidDescriptorSize> descriptor) {
    std::string text;
    for (std::size_t i = 5; i < kEdidDescriptorSize && descriptor[i] != 0x0A; ++i) {
        const std::uint8_t b = descriptor[i];
        text.push_back(b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : ' ');
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

base::Result<EdidInfo, std::string> parse_edid(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEdidBlockSize || !std::equal(kHeader.begin(), kHeader.end(), bytes.begin())) {
        return base::make_err("not an EDID block (" + std::to_string(bytes.size()) + " bytes)");
    }
    EdidInfo info;
    const std::uint32_t id = (static_cast<std::uint32_t>(bytes[8]) << 8) | bytes[9];
    const std::array<std::uint32_t, 3> codes{(id >> 10) & 0x1F, (id >> 5) & 0x1F, id & 0x1F};
    if (std::all_of(codes.begin(), codes.end(), [](std::uint32_t c) { return c >= 1 && c <= 26; })) {
        std::string letters;
        for (const std::uint32_t c : codes) letters.push_back(static_cast<char>('A' + c - 1));
        info.manufacturer = std::move(letters);
    }
    info.product_code = static_cast<std::uint16_t>(le16(bytes, 10));
    info.serial_number = le16(bytes, 12) | (le16(bytes, 14) << 16);

    read_base_descriptors(bytes.first(kEdidBlockSize), info);

    // Only whole blocks within the announced count are read.
    const std::size_t count = bytes[kExtensionCountOffset];
    const std::size_t present = bytes.size() / kEdidBlockSize - 1;
    for (std::size_t n = 1; n <= std::min(count, present); ++n) {
        const auto block = bytes.subspan(n * kEdidBlockSize, kEdidBlockSize);
        if (block[0] == kExtensionCta) read_cta_timings(block, info);
        if (block[0] == kExtensionDisplayId) read_display_id_timings(block, info);
    }
    return info;
}

}  // namespace zorvan::scanner
