/*
 * Checks that uuid_v4_text forces the version nibble to 4 and the variant bits to binary 10,
 * whether the bytes are all set or all clear.
 */
#include "base/uuid.hpp"

#include <gtest/gtest.h>

TEST(Uuid, VersionAndVariantOverTheRandomBytes) {
    std::array<std::uint8_t, 16> all{};
    all.fill(0xFF);
    EXPECT_EQ(zorvan::base::uuid_v4_text(all), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    std::array<std::uint8_t, 16> none{};
    EXPECT_EQ(zorvan::base::uuid_v4_text(none), "00000000-0000-4000-8000-000000000000");
}
