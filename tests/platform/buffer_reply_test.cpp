// The probe-then-copy step: a reply is written whole or not at all, and its size is told the
// way each family of calls tells it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/win_core.hpp"

namespace zorvan::win {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Four distinct bytes, so a partial or shifted copy shows up in the comparisons.
const Bytes kReply{1, 2, 3, 4};

TEST(BufferReply, WholeOrNothingWithTheSizeToldEitherWay) {
    struct Case {
        const char* label;
        Bytes reply;
        std::size_t room;
        ReplyFit fit;
    };
    const Case cases[] = {
        {"exact", kReply, 4, ReplyFit::Copied},
        {"larger buffer", kReply, 6, ReplyFit::Copied},
        {"one byte short", kReply, 3, ReplyFit::TooSmall},
        {"no buffer", kReply, 0, ReplyFit::TooSmall},
        {"empty reply, no buffer", {}, 0, ReplyFit::Copied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The 0xEE fill shows any byte written on a TooSmall outcome, or written past the reply on
        // Copied, as a mismatch.
        Bytes buffer(c.room, 0xEE);
        // 99 matches no reply size, so the check below proves offer_reply writes the size even
        // when it refuses the copy.
        std::uint32_t size = 99;
        EXPECT_EQ(offer_reply(c.reply, buffer, &size), c.fit);
        EXPECT_EQ(size, c.reply.size());
        Bytes expected(c.room, 0xEE);
        // The expected buffer is the reply at the front and the fill after it; "larger buffer"
        // expects {1, 2, 3, 4, 0xEE, 0xEE}.
        if (c.fit == ReplyFit::Copied) std::copy(c.reply.begin(), c.reply.end(), expected.begin());
        EXPECT_EQ(buffer, expected);
    }
    Bytes buffer(4);
    EXPECT_EQ(offer_reply(kReply, buffer, nullptr), ReplyFit::Copied);  // no size asked for
}

TEST(BufferReply, SizeBeyondThirtyTwoBitsIsRefusedUntold) {
    // Never read: only the length is looked at.
    static const std::uint8_t byte = 0;
    // 2^32 bytes is one more than a uint32_t size can hold.
    const std::span<const std::uint8_t> huge(&byte, std::size_t{1} << 32);
    Bytes buffer(8);
    std::uint32_t size = 99;
    EXPECT_EQ(offer_reply(huge, buffer, &size), ReplyFit::TooLarge);
    // Unlike TooSmall, TooLarge leaves the size as it was, because the size cannot be told in 32
    // bits.
    EXPECT_EQ(size, 99u);
    // Each family reports the overflow its own way: a status code, false with the last error set,
    // or 0 with the last error set.
    EXPECT_EQ(reply_with_status(huge, buffer.data(), &size), static_cast<std::int32_t>(kErrorInvalidData));
    EXPECT_FALSE(reply_or_insufficient_buffer(huge, buffer, &size));
    EXPECT_EQ(get_last_error(), kErrorInvalidData);
    EXPECT_EQ(reply_with_size(huge, buffer), 0u);
    EXPECT_EQ(get_last_error(), kErrorInvalidData);
}

TEST(BufferReply, StatusCallsProbeWithANullBufferAndAnswerMoreData) {
    std::uint32_t size = 0;
    EXPECT_EQ(reply_with_status(kReply, nullptr, &size), 0);  // the probe
    EXPECT_EQ(size, 4u);

    Bytes small(3, 0xEE);
    // The caller states its room through size; on MoreData that value is replaced by the 4 bytes
    // needed and the buffer keeps its fill.
    size = 3;
    EXPECT_EQ(reply_with_status(kReply, small.data(), &size), static_cast<std::int32_t>(kErrorMoreData));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small, Bytes(3, 0xEE));

    Bytes exact(4);
    EXPECT_EQ(reply_with_status(kReply, exact.data(), &size), 0);
    EXPECT_EQ(exact, kReply);
    EXPECT_EQ(reply_with_status(kReply, nullptr, nullptr), 0);  // the type alone was asked for
}

TEST(BufferReply, BoolCallsAnswerInsufficientBufferWithTheSize) {
    // Clears this thread's last error, so the check below sees only the code that this call sets.
    set_last_error(0);
    std::uint32_t required = 0;
    Bytes small(2);
    EXPECT_FALSE(reply_or_insufficient_buffer(kReply, small, &required));
    EXPECT_EQ(get_last_error(), kErrorInsufficientBuffer);
    EXPECT_EQ(required, 4u);
    // An empty buffer fails even when no size is asked for.
    EXPECT_FALSE(reply_or_insufficient_buffer(kReply, {}, nullptr));

    Bytes buffer(8);
    EXPECT_TRUE(reply_or_insufficient_buffer(kReply, buffer, &required));
    EXPECT_EQ(required, 4u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), kReply);
}

TEST(BufferReply, SizeCallsAndCuttingCalls) {
    Bytes small(3, 0xEE);
    EXPECT_EQ(reply_with_size(kReply, small), 4u);  // too small: size only, nothing written
    EXPECT_EQ(small, Bytes(3, 0xEE));
    Bytes exact(4);
    EXPECT_EQ(reply_with_size(kReply, exact), 4u);
    EXPECT_EQ(exact, kReply);

    EXPECT_EQ(reply_cut(kReply, small), 3u);  // a buffered driver fills what there is
    EXPECT_EQ(small, (Bytes{1, 2, 3}));
    Bytes large(6, 0xEE);
    // reply_cut copies as many bytes as fit and returns that count; here all 4 fit and the last
    // two bytes keep their fill.
    EXPECT_EQ(reply_cut(kReply, large), 4u);
    EXPECT_EQ(large, (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));
}

TEST(BufferReply, NamesNeedRoomForTheirZeroUnit) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    std::uint32_t length = 5;  // "disk0" needs 6 units with its 0 unit
    EXPECT_EQ(reply_name(u"disk0", buffer, &length), static_cast<std::int32_t>(kErrorMoreData));
    // On MoreData the length keeps the value passed in, unlike the byte calls, which report the
    // size they need.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(buffer[0], u'#');

    length = 6;
    ASSERT_EQ(reply_name(u"disk0", buffer, &length), 0);
    // On success the length counts the units without the 0 unit, although 6 units were written.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"disk0\0", 6));
    // Nothing past the 0 unit is touched.
    EXPECT_EQ(buffer[6], u'#');

    // A null buffer or a null length is a parameter error here, not a probe as it is with
    // reply_with_status.
    EXPECT_EQ(reply_name(u"x", nullptr, &length), static_cast<std::int32_t>(kErrorInvalidParameter));
    EXPECT_EQ(reply_name(u"x", buffer, nullptr), static_cast<std::int32_t>(kErrorInvalidParameter));
}

}  // namespace
}  // namespace zorvan::win
