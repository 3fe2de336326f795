/*
 * Computes SipHash over a message with a 16-byte key and caller-chosen round counts. The key is
 * read as two little-endian 64-bit words that seed the four state words. compress mixes in each
 * whole 8-byte block, then one final block that holds the leftover bytes and the length. d_rounds
 * more rounds follow, and the result is the XOR of all four words.
 */
#include "base/siphash.hpp"

#include <bit>

namespace zorvan::base {

namespace {

// Reads n bytes (at most 8) as a little-endian integer, first byte lowest; n of 0 gives 0, which
// the final block gets when the length is a multiple of 8.
std::uint64_t le64(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    // The block goes into v3 before the rounds and into v0 after them.
    void compress(std::uint64_t m, int rounds) {
        v3 ^= m;
        for (int i = 0; i < rounds; ++i) round();
        v0 ^= m;
    }
};

}  // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, const SipKey& key, std::span<const std::uint8_t> message) {
    const std::uint64_t k0 = le64(key.data(), 8);
    const std::uint64_t k1 = le64(key.data() + 8, 8);
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    // Example: an 11-byte message has one whole block (whole = 8); the last block holds bytes 8 to
    // 10 low and 11 in its top byte, and a 300-byte message puts 300 mod 256 = 44 there.
    const std::size_t whole = message.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) s.compress(le64(message.data() + at, 8), c_rounds);
    // The last block: the remaining bytes, and the message length's low byte on top.
    const std::uint64_t last = le64(message.data() + whole, message.size() - whole) |
                               (std::uint64_t{static_cast<std::uint8_t>(message.size())} << 56);
    s.compress(last, c_rounds);
    s.v2 ^= 0xff;
    for (int i = 0; i < d_rounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace zorvan::base
