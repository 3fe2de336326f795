#pragma once
// Reading a display's EDID: the base block (manufacturer, product code, serial number, the four
// 18-byte descriptors) and the extension blocks that carry more detailed timings (CTA-861 and
// DisplayID). The bytes come from the monitor's "EDID" registry value, which holds the base
// block followed by the extension blocks as the panel sent them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zorvan::scanner {

inline constexpr std::size_t kEdidBlockSize = 128;
inline constexpr std::size_t kEdidDescriptorSize = 18;

struct EdidTiming {
    double refresh_hz = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const EdidTiming&) const = default;
};

struct EdidInfo {
    std::optional<std::string> manufacturer;  // three letters A-Z
    std::uint16_t product_code = 0;
    std::uint32_t serial_number = 0;
    std::vector<EdidTiming> timings;          // in block order
    std::vector<std::string> display_texts;   // every 0xFE descriptor with a text, in order
    std::optional<std::string> monitor_name;  // the last 0xFC descriptor
    std::optional<std::string> serial_text;   // the last 0xFF descriptor
};

// The EDID's contents, or "not an EDID block ({n} bytes)" when the value is shorter than one
// block or does not start with the EDID header.
base::Result<EdidInfo, std::string> parse_edid(std::span<const std::uint8_t> bytes);

// The text of a display descriptor: bytes 5 to 17 up to the first line feed, every byte outside
// printable ASCII as a space, spaces trimmed; none when nothing is left.
std::optional<std::string> edid_descriptor_text(std::span<const std::uint8_t, kEdidDescriptorSize> descriptor);

}  // namespace zorvan::scanner
