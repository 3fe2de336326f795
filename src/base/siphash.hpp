#pragma once
// SipHash, the keyed hash of Aumasson and Bernstein, with the number of compression and
// finalization rounds as parameters: SipHash-2-4 is the paper's, SipHash-1-3 the faster
// variant used where a hash only has to be unpredictable to whoever lacks the key.
#include <array>
#include <cstdint>
#include <span>

namespace zorvan::base {

using SipKey = std::array<std::uint8_t, 16>;

std::uint64_t siphash(int c_rounds, int d_rounds, const SipKey& key, std::span<const std::uint8_t> message);

inline std::uint64_t siphash13(const SipKey& key, std::span<const std::uint8_t> message) {
    return siphash(1, 3, key, message);
}

}  // namespace zorvan::base
