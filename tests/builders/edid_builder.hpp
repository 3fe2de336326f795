#pragma once
// Builds EDID values byte by byte for tests: a base block with its header, manufacturer code,
// product code, serial number and four 18-byte descriptors, then CTA-861 and DisplayID
// extension blocks. Checksums are left 0: the reader does not check them.
//
//     auto edid = EdidBuilder().manufacturer("BOE").timing(0, EdidBuilder::at_rate(1920, 1080, 60))
//                     .text(3, 0xFE, "NE160QDM-NY1").cta({EdidBuilder::at_rate(1920, 1080, 144)}).bytes();
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvan::testing {

class EdidBuilder {
public:
    // An 18-byte detailed timing: the pixel clock in 10 kHz, active sizes and blanking.
    struct Timing {
        std::uint32_t clock_10khz = 0;
        std::uint32_t width = 0;
        std::uint32_t h_blank = 0;
        std::uint32_t height = 0;
        std::uint32_t v_blank = 0;
        double refresh() const {
            return clock_10khz * 10'000.0 / ((double(width) + h_blank) * (double(height) + v_blank));
        }
    };

    // A timing close to the rate, with common reduced blanking.
    static Timing at_rate(std::uint32_t width, std::uint32_t height, double hz) {
        Timing t{0, width, 160, height, 40};
        t.clock_10khz = static_cast<std::uint32_t>(std::lround(hz * (width + 160.0) * (height + 40.0) / 10'000.0));
        return t;
    }

    // A DisplayID detailed timing (20 bytes, each field stored minus 1); the clock in the unit of
    // its type: 10 kHz for type I (tag 0x03), 1 kHz for type VII (tag 0x22).
    struct DisplayIdTiming {
        std::uint32_t clock = 0;
        std::uint32_t width = 0;
        std::uint32_t h_blank = 0;
        std::uint32_t height = 0;
        std::uint32_t v_blank = 0;
    };

    EdidBuilder() {
        std::copy(kHeader.begin(), kHeader.end(), base_.begin());
        manufacturer("ABC");
        for (int slot = 0; slot < 4; ++slot) dummy(slot);
    }

    EdidBuilder& manufacturer_bytes(std::uint8_t high, std::uint8_t low) {
        base_[8] = high;
        base_[9] = low;
        return *this;
    }
    EdidBuilder& manufacturer(std::string_view letters) {
        const unsigned v = ((letters[0] - 'A' + 1) << 10) | ((letters[1] - 'A' + 1) << 5) | (letters[2] - 'A' + 1);
        return manufacturer_bytes(static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF));
    }
    EdidBuilder& product(std::uint16_t code) {
        base_[10] = code & 0xFF;
        base_[11] = code >> 8;
        return *this;
    }
    EdidBuilder& serial(std::uint32_t number) {
        for (int i = 0; i < 4; ++i) base_[12 + i] = static_cast<std::uint8_t>(number >> (8 * i));
        return *this;
    }

    // Descriptor slots 0 to 3 (bytes 54, 72, 90, 108).
    EdidBuilder& timing(int slot, const Timing& t) { return descriptor(slot, timing_bytes(t)); }
    // A display descriptor: tag 0xFC, 0xFE, 0xFF...; the text's bytes as given, then a line feed
    // and space padding when it is shorter than 13 bytes.
    EdidBuilder& text(int slot, std::uint8_t tag, std::string_view text) {
        std::array<std::uint8_t, 18> d{};
        d[3] = tag;
        std::fill(d.begin() + 5, d.end(), 0x20);
        std::size_t i = 0;
        for (; i < text.size() && i < 13; ++i) d[5 + i] = static_cast<std::uint8_t>(text[i]);
        if (i < 13) d[5 + i] = 0x0A;
        return descriptor(slot, d);
    }
    // A descriptor that is neither (tag 0x10, the dummy descriptor).
    EdidBuilder& dummy(int slot) {
        std::array<std::uint8_t, 18> d{};
        d[3] = 0x10;
        return descriptor(slot, d);
    }
    EdidBuilder& descriptor(int slot, const std::array<std::uint8_t, 18>& d) {
        std::copy(d.begin(), d.end(), base_.begin() + 54 + 18 * slot);
        return *this;
    }

    // A CTA-861 block: its timings from byte `start` on (4 when 0), and the count raised.
    EdidBuilder& cta(const std::vector<Timing>& timings, std::uint8_t start = 0) {
        Block b{};
        b[0] = 0x02;
        b[1] = 0x03;
        b[2] = start;
        std::size_t at = std::max<std::size_t>(start, 4);
        for (const auto& t : timings) {
            const auto d = timing_bytes(t);
            for (std::size_t i = 0; i < 18 && at + i < 127; ++i) b[at + i] = d[i];
            at += 18;
        }
        return extension(b);
    }

    // A DisplayID block of data blocks {tag, timings}, each timing 20 bytes; section_length
    // overrides the computed length when given.
    struct DataBlock {
        std::uint8_t tag = 0x22;
        std::vector<DisplayIdTiming> timings;
        int extra_bytes = 0;  // added to (or, negative, taken from) the payload length byte
    };
    EdidBuilder& display_id(const std::vector<DataBlock>& blocks, int section_length = -1,
                            std::uint8_t version = 0x20) {
        Block b{};
        b[0] = 0x70;
        b[1] = version;
        std::size_t at = 5;
        for (const auto& block : blocks) {
            const std::size_t length = block.timings.size() * 20;
            if (at + 3 + length > 126) break;
            b[at] = block.tag;
            b[at + 2] = static_cast<std::uint8_t>(static_cast<int>(length) + block.extra_bytes);
            std::size_t t_at = at + 3;
            for (const auto& t : block.timings) {
                put24(b, t_at, t.clock - 1);
                put16(b, t_at + 4, t.width - 1);
                put16(b, t_at + 6, t.h_blank - 1);
                put16(b, t_at + 8, 47);
                put16(b, t_at + 10, 31);
                put16(b, t_at + 12, t.height - 1);
                put16(b, t_at + 14, t.v_blank - 1);
                put16(b, t_at + 16, 2);
                put16(b, t_at + 18, 5);
                t_at += 20;
            }
            at += 3 + length;
        }
        b[2] = static_cast<std::uint8_t>(section_length >= 0 ? section_length : static_cast<int>(at - 5));
        return extension(b);
    }

    // A block with another tag, or raw bytes.
    EdidBuilder& other_block(std::uint8_t tag) {
        Block b{};
        b[0] = tag;
        return extension(b);
    }

    EdidBuilder& extension_count(std::uint8_t count) {
        count_override_ = count;
        return *this;
    }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(base_.begin(), base_.end());
        out[126] = count_override_ >= 0 ? static_cast<std::uint8_t>(count_override_)
                                        : static_cast<std::uint8_t>(extensions_.size());
        for (const auto& b : extensions_) out.insert(out.end(), b.begin(), b.end());
        return out;
    }

private:
    using Block = std::array<std::uint8_t, 128>;
    static constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

    static std::array<std::uint8_t, 18> timing_bytes(const Timing& t) {
        std::array<std::uint8_t, 18> d{};
        d[0] = t.clock_10khz & 0xFF;
        d[1] = (t.clock_10khz >> 8) & 0xFF;
        d[2] = t.width & 0xFF;
        d[3] = t.h_blank & 0xFF;
        d[4] = static_cast<std::uint8_t>(((t.width >> 8) << 4) | ((t.h_blank >> 8) & 0x0F));
        d[5] = t.height & 0xFF;
        d[6] = t.v_blank & 0xFF;
        d[7] = static_cast<std::uint8_t>(((t.height >> 8) << 4) | ((t.v_blank >> 8) & 0x0F));
        return d;
    }
    static void put16(Block& b, std::size_t at, std::uint32_t v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    }
    static void put24(Block& b, std::size_t at, std::uint32_t v) {
        put16(b, at, v);
        b[at + 2] = (v >> 16) & 0xFF;
    }
    EdidBuilder& extension(const Block& b) {
        extensions_.push_back(b);
        return *this;
    }

    Block base_{};
    std::vector<Block> extensions_;
    int count_override_ = -1;
};

}  // namespace zorvan::testing
