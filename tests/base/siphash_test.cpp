/*
 * Checks the SipHash functions: the general form with 2 compression and 4 finalization rounds
 * against fixed outputs for key bytes 0 to 15, and that siphash13 is repeatable and changes with
 * the round counts and with the key.
 */
#include "base/siphash.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zb = zorvan::base;

TEST(SipHash, ThePapersVectorsForTwoAndFourRounds) {
    zb::SipKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(zb::siphash(2, 4, key, message), 0x726fdb47dd0e0e31ULL);
    for (std::uint8_t i = 0; i < 15; ++i) message.push_back(i);
    EXPECT_EQ(zb::siphash(2, 4, key, message), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, FewerRoundsGiveAnotherHashOfTheSameInput) {
    zb::SipKey key{};
    const std::vector<std::uint8_t> message{1, 2, 3, 4};
    const auto a = zb::siphash13(key, message);
    EXPECT_EQ(zb::siphash13(key, message), a);
    EXPECT_NE(zb::siphash(2, 4, key, message), a);
    key[15] = 1;
    EXPECT_NE(zb::siphash13(key, message), a);
}
