#pragma once
// The byte layouts battery control requests answer, for scripting devices in tests:
// BATTERY_INFORMATION (36 bytes), BATTERY_STATUS (16 bytes) and the texts (UTF-16LE with the
// terminating 0 unit, as the battery class returns them).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace zorvan::testing {

struct BatteryInformationBytes {
    std::uint32_t capabilities = 0x80000000;  // a system battery reporting mWh
    std::uint8_t technology = 1;              // rechargeable
    std::string_view chemistry = "LION";      // up to four bytes, NUL-padded
    std::uint32_t designed = 57000;
    std::uint32_t full_charged = 48000;
    std::uint32_t cycle_count = 120;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(36, 0);
        put(out, 0, capabilities);
        out[4] = technology;
        std::memcpy(out.data() + 8, chemistry.data(), std::min<std::size_t>(chemistry.size(), 4));
        put(out, 12, designed);
        put(out, 16, full_charged);
        put(out, 32, cycle_count);
        return out;
    }

    static void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    }
};

inline std::vector<std::uint8_t> battery_status_bytes(std::uint32_t power_state, std::uint32_t capacity,
                                                      std::uint32_t voltage, std::int32_t rate) {
    std::vector<std::uint8_t> out(16, 0);
    std::memcpy(out.data(), &power_state, 4);
    std::memcpy(out.data() + 4, &capacity, 4);
    std::memcpy(out.data() + 8, &voltage, 4);
    std::memcpy(out.data() + 12, &rate, 4);
    return out;
}

// The text's UTF-16LE units (ASCII and the Basic Multilingual Plane) and a 0 unit.
inline std::vector<std::uint8_t> battery_string_bytes(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    for (const char16_t u : text) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

}  // namespace zorvan::testing
