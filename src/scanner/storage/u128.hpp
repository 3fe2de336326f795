#pragma once
// The unsigned 128-bit counters of the NVMe health log, with the few operations the report
// needs, in portable arithmetic (two 64-bit halves).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zorvan::scanner {

struct U128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// 16 little-endian bytes.
U128 u128_from_le(std::span<const std::uint8_t> bytes);

// value × factor, or none when the product needs more than 128 bits.
std::optional<U128> u128_times(U128 value, std::uint32_t factor);

// Decimal digits without leading zeros ("0" for zero).
std::string u128_decimal(U128 value);

}  // namespace zorvan::scanner
