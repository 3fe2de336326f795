/*
 * Builds 128-bit values from 16 little-endian bytes, multiplies them by a 32-bit factor with
 * overflow detection, and prints them in decimal. Both arithmetic routines split the value into
 * four 32-bit limbs so every intermediate result fits in 64 bits, then rebuild the two 64-bit
 * halves.
 */
#include "scanner/storage/u128.hpp"

#include <algorithm>
#include <array>

#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

namespace {

// Four 32-bit limbs, least significant first.
using Limbs = std::array<std::uint32_t, 4>;

// Limb 0 is the low half's bottom 32 bits and limb 3 the high half's top 32 bits; each cast keeps
// only the lower 32 bits of its shifted value.
Limbs limbs_of(U128 v) {
    return {static_cast<std::uint32_t>(v.low), static_cast<std::uint32_t>(v.low >> 32),
            static_cast<std::uint32_t>(v.high), static_cast<std::uint32_t>(v.high >> 32)};
}

U128 from_limbs(const Limbs& l) { return {l[0] | (std::uint64_t{l[1]} << 32), l[2] | (std::uint64_t{l[3]} << 32)}; }

}  // namespace

U128 u128_from_le(std::span<const std::uint8_t> bytes) { return {win::le_u64(bytes, 0), win::le_u64(bytes, 8)}; }

// Schoolbook multiplication from the least significant limb. A carry left after the top limb means
// the product needs more than 128 bits. Example: high = 2^63 and factor 2 make limb 3 equal 2^32,
// leaving carry 1, so none.
std::optional<U128> u128_times(U128 value, std::uint32_t factor) {
    Limbs l = limbs_of(value);
    std::uint64_t carry = 0;
    for (auto& limb : l) {
        // At most (2^32 - 1)^2 + 2^32 - 1, which fits 64 bits.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) return std::nullopt;
    return from_limbs(l);
}

// Each pass divides the whole value by 10 in place and emits the remainder, so digits come out
// least significant first and are reversed at the end. The do-while gives "0" for zero. Example:
// 42 gives 2, then 4, reversed to "42".
std::string u128_decimal(U128 value) {
    Limbs l = limbs_of(value);
    std::string digits;
    do {
        // Long division by 10 from the most significant limb; each step's dividend is below
        // 10 × 2^32.
        std::uint64_t rest = 0;
        for (std::size_t i = l.size(); i-- > 0;) {
            const std::uint64_t part = (rest << 32) | l[i];
            l[i] = static_cast<std::uint32_t>(part / 10);
            rest = part % 10;
        }
        digits.push_back(static_cast<char>('0' + rest));
    } while (l[0] != 0 || l[1] != 0 || l[2] != 0 || l[3] != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace zorvan::scanner
