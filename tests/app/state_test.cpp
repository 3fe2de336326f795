#include "app/state/app_state.hpp"

#include <optional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/dispatch/answer.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "base/json_writer.hpp"
#include "platform/fake/fake_platform.hpp"

namespace za = zorvan::app;

namespace {

TEST(Log, LinesCarryWholeSecondsAndTheMessageUnchanged) {
    zorvan::win::fake::FakeClock clock;
    za::AppState state(clock);
    clock.set_unix_time_ms(1714557600999);
    za::append_log(state, "connecting to https://zorvan.test");
    za::append_log_str(state, std::string_view("two\nlines"));
    clock.set_unix_time_ms(-5000);  // before 1970
    za::append_log(state, "");
    EXPECT_EQ(*state.log.lock(),
              "[1714557600] connecting to https://zorvan.test\n"
              "[1714557600] two\nlines\n"
              "[0] \n");
}

TEST(CommandFailure, WrittenWithSortedKeysAndNullReport) {
    EXPECT_EQ(zorvan::base::write_value(za::failure_to_value({"network", "no route", std::nullopt})),
              R"({"detail":"no route","kind":"network","report":null})");
    EXPECT_EQ(za::reject_failure({"server", "boom", "R-17"}).json,
              R"({"detail":"boom","kind":"server","report":"R-17"})");
}

TEST(LockState, PoisonedFieldGivesTheServerFailureAndIsReleased) {
    zorvan::win::fake::FakeClock clock;
    za::AppState state(clock);
    {
        auto held = za::lock_state(state.log);
        ASSERT_TRUE(held.ok());
        held.value()->append("x");
    }
    try {
        auto guard = state.log.lock();
        throw std::runtime_error("task failed");
    } catch (const std::runtime_error&) {
    }
    for (int i = 0; i < 2; ++i) {  // released each time: a second locker does not wait
        auto failed = za::lock_state(state.log);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(),
                  (za::CommandFailure{"server", "poisoned lock: another task failed inside", std::nullopt}));
        auto text = za::lock_state_text(state.log);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), "poisoned lock: another task failed inside");
    }
}

}  // namespace

namespace {

TEST(DriveRecords, CopiedWholeAndEmptyWhenPoisoned) {
    zorvan::win::fake::FakeClock clock;
    za::AppState state(clock);
    zorvan::scanner::DriveSmart d;
    d.drive = 1;
    d.serial = "S1";
    d.raw = {1, 2, 3};
    *state.drives.lock() = {d};
    const auto copy = za::lock_and_clone(state);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].serial, "S1");
    EXPECT_EQ(copy[0].raw, (std::vector<std::uint8_t>{1, 2, 3}));
    try {
        auto guard = state.drives.lock();
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(za::lock_and_clone(state).empty());
}

}  // namespace

namespace {

TEST(RunningSends, TheEndWaitsForARunningSendAndNoLongerThanItsBound) {
    za::RunningSends sends;
    EXPECT_TRUE(sends.wait_until_none(std::chrono::milliseconds(0)));
    std::optional<za::RunningSends::Guard> first(std::in_place, sends);
    {
        const za::RunningSends::Guard second(sends);
        EXPECT_EQ(sends.running(), 2);
    }
    EXPECT_FALSE(sends.wait_until_none(std::chrono::milliseconds(20)));
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
    });
    EXPECT_TRUE(sends.wait_until_none(std::chrono::minutes(1)));
    ender.join();
    EXPECT_EQ(sends.running(), 0);
}

// What a send lost once the window was gone is kept for the program's end to say, with the claim
// the server gave; what the page could still show is not repeated.
TEST(RunningSends, TheEndIsToldOfEverySendLostAfterTheWindowWentAndOfNoneBefore) {
    za::RunningSends sends;
    const za::SendClaim claim{"s-1", "K7M2Q9", "https://z.test/c/K7M2Q9"};
    {
        za::RunningSends::Guard seen(sends);
        seen.claimed(claim);
        seen.failed("network: the server could not be reached");
    }
    EXPECT_FALSE(sends.end_waits());
    sends.begin_ending();
    EXPECT_TRUE(sends.end_waits());
    {
        za::RunningSends::Guard kept(sends);
        kept.claimed(claim);
    }
    {
        za::RunningSends::Guard unrecorded(sends);
        unrecorded.claimed(claim);
        unrecorded.not_recorded("history.json is in use by another copy of the program");
    }
    {
        za::RunningSends::Guard failed(sends);
        failed.failed("server: 503");
    }
    std::optional<za::RunningSends::Guard> hanging(std::in_place, sends);
    hanging->claimed({"s-2", "W4N8P3", ""});
    EXPECT_FALSE(sends.wait_until_none(std::chrono::milliseconds(10)));
    EXPECT_FALSE(sends.end_waits());
    EXPECT_EQ(sends.losses_to_tell(),
              (std::vector<std::string>{
                  "a report was sent after the window closed, but it could not be kept in the list of sent reports "
                  "(history.json is in use by another copy of the program); keep its claim code K7M2Q9 (session s-1, "
                  "claim link https://z.test/c/K7M2Q9)",
                  "the report being sent when the window closed was not sent (server: 503); the server had given it "
                  "no claim code",
                  "a report was still being sent when the program ended; it may not be in the list of sent reports; "
                  "keep its claim code W4N8P3 (session s-2)"}));
}

TEST(RunningSends, AFailedSendNamesTheClaimItWasGivenButDoesNotAskToKeepIt) {
    EXPECT_EQ(za::send_loss_line(za::SendClaim{"s-1", "K7M2Q9", ""},
                                 {za::SendEnd::Kind::Failed, "server: upload failed"}, false),
              "the report being sent when the window closed was not sent (server: upload failed); the server had "
              "given it claim code K7M2Q9 (session s-1)");
}

}  // namespace
