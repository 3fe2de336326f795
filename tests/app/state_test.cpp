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

std::vector<std::string> lines_of(const std::vector<za::SendLoss>& losses) {
    std::vector<std::string> lines;
    for (const auto& loss : losses) lines.push_back(za::send_loss_line(loss));
    return lines;
}

// What a send lost once the window was gone is kept for the program's end to say, with the claim
// the server gave and what became of the report; what the page could still show is not repeated.
TEST(RunningSends, TheEndIsToldOfEverySendLostAfterTheWindowWentAndOfNoneBefore) {
    za::RunningSends sends;
    const za::SendClaim claim{"s-1", "K7M2Q9", "https://z.test/c/K7M2Q9"};
    {
        za::RunningSends::Guard seen(sends);
        seen.claimed(claim);
        seen.failed("network: the server could not be reached");
    }
    std::optional<za::RunningSends::Guard> uploaded_before(std::in_place, sends);
    uploaded_before->claimed(claim);
    uploaded_before->uploaded(claim);
    EXPECT_FALSE(sends.end_waits());
    sends.begin_ending();
    EXPECT_TRUE(sends.end_waits());
    uploaded_before->not_recorded("history.json.lock could not be opened: Is a directory (os error 21)");
    uploaded_before.reset();
    {
        za::RunningSends::Guard kept(sends);
        kept.claimed(claim);
        kept.uploaded(claim);
    }
    {
        za::RunningSends::Guard unrecorded(sends);
        unrecorded.claimed(claim);
        unrecorded.uploaded(claim);
        unrecorded.not_recorded("history.json is in use by another copy of the program");
    }
    {
        za::RunningSends::Guard failed(sends);
        failed.failed("server: 503");
    }
    {
        // The session's code, noted before the upload was refused.
        za::RunningSends::Guard refused(sends);
        refused.claimed({"s-3", "R5T7V9", ""});
        refused.failed("server: 503 Service Unavailable");
    }
    {
        za::RunningSends::Guard unanswered(sends);
        unanswered.claimed({"s-4", "M3K9P2", ""});
        unanswered.upload_unanswered();
        unanswered.failed("network: Operation timed out after 30000 milliseconds");
    }
    std::optional<za::RunningSends::Guard> hanging(std::in_place, sends);
    hanging->claimed({"s-2", "W4N8P3", ""});
    hanging->upload_begun();
    // Its claim is noted before the scan; the scan still runs, so nothing went out.
    std::optional<za::RunningSends::Guard> scanning(std::in_place, sends);
    scanning->claimed({"s-6", "B6C8D2", ""});
    {
        // Failed after its upload and record (the current session could not be stored): the list
        // holds its code, nothing to tell.
        za::RunningSends::Guard stored(sends);
        stored.claimed({"s-7", "E3F5G7", ""});
        stored.upload_begun();
        stored.uploaded({"s-7", "E3F5G7", ""});
        stored.recorded();
        stored.failed("server: poisoned lock: another task failed inside");
    }
    std::optional<za::RunningSends::Guard> recording(std::in_place, sends);
    recording->uploaded({"s-5", "H2J4L6", ""});
    recording->record_waits("history.json is in use by another copy of the program");
    std::optional<za::RunningSends::Guard> connecting(std::in_place, sends);
    EXPECT_FALSE(sends.wait_until_none(std::chrono::milliseconds(10)));
    EXPECT_FALSE(sends.end_waits());
    EXPECT_EQ(
        lines_of(sends.losses_to_tell()),
        (std::vector<std::string>{
            "a report sent before the window closed could not be kept in the list of sent reports (history.json.lock "
            "could not be opened: Is a directory (os error 21)); keep its claim code K7M2Q9 (session s-1, claim link "
            "https://z.test/c/K7M2Q9)",
            "a report sent after the window closed could not be kept in the list of sent reports (history.json is in "
            "use by another copy of the program); keep its claim code K7M2Q9 (session s-1, claim link "
            "https://z.test/c/K7M2Q9)",
            "the report being sent when the window closed was not sent (server: 503); the server had given it no "
            "claim code",
            "the report being sent when the window closed was not sent (server: 503 Service Unavailable); the server "
            "had given it claim code R5T7V9 (session s-3)",
            "the report being sent when the window closed may have reached the server, but its answer never came "
            "(network: Operation timed out after 30000 milliseconds); it is not in the list of sent reports; keep its "
            "claim code M3K9P2 (session s-4)",
            "a report was still being sent when the program stopped waiting for it, with no answer to its upload yet; "
            "it may have reached the server, but it is not in the list of sent reports; keep its claim code W4N8P3 "
            "(session s-2)",
            "a report was still being prepared (the machine was being scanned for it) when the program stopped "
            "waiting for it; it was not sent; the server had given it claim code B6C8D2 (session s-6)",
            "a report reached the server, but its record was still waiting for the list of sent reports when the "
            "program stopped waiting for it (the history was busy: history.json is in use by another copy of the "
            "program); it is not in that list; keep its claim code H2J4L6 (session s-5)",
            "a report was still waiting for the server to open its session when the program stopped waiting for it; "
            "it was not sent; the server had given it no claim code"}));
}

// A send whose upload got no usable answer keeps its record marked not confirmed before the server
// is asked: once the window is gone the end tells the person it may not have reached the server and
// that the list holds its code, without counting it lost; once the server says it holds the report
// nothing is told. One whose record still waits for a history another process holds says that,
// not that its upload was unanswered.
TEST(RunningSends, AReportKeptAsNotConfirmedIsToldWithItsCodeButNotCountedLost) {
    za::RunningSends sends;
    const std::string locked = "history.json is locked by another process";
    sends.begin_ending();
    const auto unanswered = [](za::RunningSends::Guard& send, const char* id) {
        send.claimed({id, "K7M2QX", ""});
        send.upload_begun();
        send.upload_unanswered();
    };
    {
        za::RunningSends::Guard not_held(sends);
        unanswered(not_held, "s-1");
        not_held.record_waits(locked);
        not_held.recorded();
    }
    {
        // The server then said it holds the report.
        za::RunningSends::Guard held(sends);
        unanswered(held, "s-2");
        held.recorded();
        held.uploaded({"s-2", "K7M2QX", ""});
    }
    {
        // Held, but its record could not be marked confirmed: the list still holds its code.
        za::RunningSends::Guard held_unsettled(sends);
        unanswered(held_unsettled, "s-7");
        held_unsettled.recorded();
        held_unsettled.uploaded({"s-7", "K7M2QX", ""});
        held_unsettled.not_recorded(locked);
    }
    {
        // Asked before the record: the record made then is the confirmed one.
        za::RunningSends::Guard held_first(sends);
        unanswered(held_first, "s-3");
        held_first.uploaded({"s-3", "K7M2QX", ""});
        held_first.recorded();
    }
    std::optional<za::RunningSends::Guard> asking(std::in_place, sends);
    unanswered(*asking, "s-4");
    asking->recorded();
    std::optional<za::RunningSends::Guard> waiting(std::in_place, sends);
    unanswered(*waiting, "s-5");
    waiting->record_waits(locked);
    std::optional<za::RunningSends::Guard> settling(std::in_place, sends);
    unanswered(*settling, "s-6");
    settling->recorded();
    settling->uploaded({"s-6", "K7M2QX", ""});
    EXPECT_FALSE(sends.wait_until_none(std::chrono::milliseconds(10)));

    const auto losses = sends.losses_to_tell();
    const std::string unconfirmed =
        "the report being sent when the window closed may not have reached the server (its upload went out whole, "
        "but no usable answer came and the server did not say it holds the report); it is in the list of sent "
        "reports, marked not confirmed; keep its claim code K7M2QX (session ";
    EXPECT_EQ(lines_of(losses),
              (std::vector<std::string>{
                  unconfirmed + "s-1)", unconfirmed + "s-4)",
                  "a report's upload went out whole but got no usable answer, so it may have reached the server; its "
                  "record was still waiting for the list of sent reports when the program stopped waiting for it (the "
                  "history was busy: history.json is locked by another process); it is not in that list; keep its "
                  "claim code K7M2QX (session s-5)"}));
    std::vector<bool> lost;
    for (const auto& loss : losses) lost.push_back(za::is_loss(loss));
    EXPECT_EQ(lost, (std::vector<bool>{false, false, true}));
}

// A send that ended while the page's process was gone: its outcome waits for a page to show it,
// and one that is a loss is told at the end until a page says it showed it.
// A record made once the window was gone that set a file aside is said with the copy's name, and
// is no loss; one made while the window was there was shown by the page.
TEST(RunningSends, TheEndSaysWhereARecordMadeAfterTheWindowWentPutTheFileItSetAside) {
    za::RunningSends sends;
    const za::SendClaim claim{"s-1", "K7M2Q9", ""};
    {
        za::RunningSends::Guard before(sends);
        before.uploaded(claim);
        before.recorded("history.json.invalid.1");
    }
    sends.begin_ending();
    {
        za::RunningSends::Guard after(sends);
        after.uploaded(claim);
        after.recorded("history.json.invalid.2");
    }
    {
        za::RunningSends::Guard plain(sends);
        plain.uploaded(claim);
        plain.recorded();
    }
    EXPECT_EQ(sends.set_asides_to_tell(), std::vector<std::string>{"history.json.invalid.2"});
    EXPECT_TRUE(sends.losses_to_tell().empty());
    EXPECT_NE(
        za::set_aside_line("history.json.invalid.2").find("set aside as history.json.invalid.2 beside history.json"),
        std::string::npos);
}

TEST(RunningSends, AnOutcomeNoPageShowedWaitsForThePageAndIsToldAtTheEnd) {
    za::RunningSends sends;
    EXPECT_FALSE(sends.unshown().outcome);
    {
        za::RunningSends::Guard kept(sends);
        kept.claimed({"s-1", "K7M2Q9", ""});
        kept.uploaded({"s-1", "K7M2Q9", ""});
        kept.recorded();
        kept.answered({true, R"({"claimCode":"K7M2Q9"})"});
        EXPECT_TRUE(sends.unshown().running);
    }
    // Shown nowhere yet, but kept in the list: nothing lost.
    EXPECT_EQ(sends.unshown().outcome, (za::SendOutcome{true, R"({"claimCode":"K7M2Q9"})"}));
    EXPECT_TRUE(sends.losses_to_tell().empty());
    {
        za::RunningSends::Guard unrecorded(sends);
        unrecorded.claimed({"s-2", "W4N8P3", ""});
        unrecorded.uploaded({"s-2", "W4N8P3", ""});
        unrecorded.not_recorded("history.json is in use by another program");
        unrecorded.answered({true, R"({"claimCode":"W4N8P3"})"});
    }
    {
        za::RunningSends::Guard unanswered(sends);
        unanswered.claimed({"s-3", "M3K9P2", ""});
        unanswered.upload_begun();
        unanswered.upload_unanswered();
        unanswered.not_recorded("history.json is in use by another program");
        unanswered.answered({true, R"({"claimCode":"M3K9P2"})"});
    }
    EXPECT_EQ(sends.unshown().outcome, (za::SendOutcome{true, R"({"claimCode":"M3K9P2"})"}));
    EXPECT_EQ(lines_of(sends.losses_to_tell()),
              (std::vector<std::string>{
                  "a report sent while the page was loaded again could not be kept in the list of sent reports "
                  "(history.json is in use by another program); keep its claim code W4N8P3 (session s-2)",
                  "a report whose outcome no page showed (the page was loaded again) may have reached the server, but "
                  "its answer never came (history.json is in use by another program); it is not in the list of sent "
                  "reports; keep its claim code M3K9P2 (session s-3)"}));
    sends.outcomes_shown();
    EXPECT_FALSE(sends.unshown().outcome);
    EXPECT_TRUE(sends.losses_to_tell().empty());
}

}  // namespace
