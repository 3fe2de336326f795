#pragma once
// The NVMe SMART / Health Information log page (512 bytes) and the reply of the protocol-
// specific storage query that carries it: an 8-byte descriptor header, 40 bytes of protocol
// data (ProtocolDataOffset at buffer byte 24, ProtocolDataLength at 28), then the page.
#include <cstdint>
#include <vector>

#include "builders/storage_descriptor.hpp"

namespace zorvan::testing {

// An unsigned 128-bit counter of the log, as its two halves.
struct Counter128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

struct NvmeHealthLog {
    std::uint8_t critical_warning = 0;
    std::uint16_t composite_kelvin = 310;
    std::uint8_t available_spare = 100;
    std::uint8_t percentage_used = 0;
    Counter128 data_units_written;
    Counter128 power_on_hours;
    Counter128 unsafe_shutdowns;
    Counter128 media_errors;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(512, 0);
        out[0] = critical_warning;
        out[1] = static_cast<std::uint8_t>(composite_kelvin);
        out[2] = static_cast<std::uint8_t>(composite_kelvin >> 8);
        out[3] = available_spare;
        out[5] = percentage_used;
        const std::pair<std::size_t, Counter128> counters[] = {
            {48, data_units_written}, {128, power_on_hours}, {144, unsafe_shutdowns}, {160, media_errors}};
        for (const auto& [at, c] : counters) {
            for (std::size_t i = 0; i < 8; ++i) {
                out[at + i] = static_cast<std::uint8_t>(c.low >> (8 * i));
                out[at + 8 + i] = static_cast<std::uint8_t>(c.high >> (8 * i));
            }
        }
        return out;
    }
};

// The 560-byte reply buffer with the page placed at 8 + data_offset when it fits there.
inline std::vector<std::uint8_t> nvme_reply(const std::vector<std::uint8_t>& page, std::uint32_t data_offset = 40,
                                            std::uint32_t data_length = 512) {
    std::vector<std::uint8_t> out(560, 0);
    set_u32(out, 0, 48);  // STORAGE_PROTOCOL_DATA_DESCRIPTOR Version and Size
    set_u32(out, 4, 48);
    set_u32(out, 8, 3);   // NVMe
    set_u32(out, 12, 2);  // log page
    set_u32(out, 16, 2);  // page 2
    set_u32(out, 24, data_offset);
    set_u32(out, 28, data_length);
    const std::uint64_t at = 8 + std::uint64_t{data_offset};
    for (std::size_t i = 0; i < page.size() && at + i < out.size(); ++i) out[at + i] = page[i];
    return out;
}

}  // namespace zorvan::testing
