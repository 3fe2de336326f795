#include "host/program_end.hpp"

#include <glib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "host/display_loss.hpp"
#include "host/fatal_log.hpp"

namespace zh = zorvan::host;
using zh::EndCause;

namespace {

// The last line of an end that did not keep a report, whole: its words after the code are what
// tells a reader of the log why the code is 102.
constexpr std::string_view kNotKeptEnding = "zorvan: ending with code 102: a report sent or being sent was not kept";

// How long a thread may take to get going on a slow machine with every processor busy.
constexpr std::chrono::seconds kBusyMachineEndWait{60};

zh::EndCauses causes_of(std::initializer_list<EndCause> list) {
    zh::EndCauses causes;
    for (const auto cause : list) causes.add(cause);
    return causes;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A last task that waits until it is let go, and answers `kept`.
struct HeldTask {
    std::promise<void> started;
    std::promise<void> let_go;
    std::shared_future<void> go = let_go.get_future().share();
    std::atomic<int> runs{0};
    std::atomic<EndCause> told{EndCause::WindowClosed};
    bool kept = true;

    std::function<bool(EndCause)> task() {
        return [this](EndCause how) {
            told = how;
            if (runs.fetch_add(1) == 0) started.set_value();
            go.wait();
            return kept;
        };
    }
};

}  // namespace

// Whatever ended the program, a send not kept ends it with 102; else the gravest end decides.
TEST(ProgramEnd, TheExitCodeComesFromEveryEndThatCameAndFromWhatWasKept) {
    struct Case {
        std::initializer_list<EndCause> causes;
        int kept_code;
    };
    const Case cases[] = {
        {{EndCause::WindowClosed}, 0},
        {{EndCause::DisplayLost}, 1},
        {{EndCause::PageGivenUp}, 101},
        {{EndCause::FatalError}, 101},
        // A lost display while the window's end runs, or during the fatal path's task.
        {{EndCause::WindowClosed, EndCause::DisplayLost}, 1},
        {{EndCause::FatalError, EndCause::DisplayLost}, 101},
        {{EndCause::DisplayLost, EndCause::FatalError}, 101},
        {{EndCause::PageGivenUp, EndCause::DisplayLost}, 101},
    };
    for (const auto& c : cases) {
        const auto causes = causes_of(c.causes);
        EXPECT_EQ(zh::choose_exit_code(causes, true), c.kept_code) << c.kept_code;
        EXPECT_EQ(zh::choose_exit_code(causes, false), 102) << c.kept_code;
    }
    // The line says the code that is used, and what it means, word for word: the log's reader and
    // the end-to-end checks read it whole ("the fatal code" only for the fatal one).
    const struct {
        int code;
        std::string_view line;
    } lines[] = {
        {0, "zorvan: ending with code 0"},
        {1, "zorvan: ending with code 1, the code of a lost display"},
        {101, "zorvan: ending with the fatal code (101)"},
        {102, kNotKeptEnding},
        {7, "zorvan: ending with code 7"},
    };
    for (const auto& l : lines) EXPECT_EQ(zh::ending_line(l.code), l.line) << l.code;
}

// Two ends at once (a lost display during the fatal path's task): the task runs once, told of the
// first; the second waits for it, and both leave with one code from both ends and its answer.
TEST(ProgramEnd, ASecondEndWhileTheTaskRunsWaitsForItAndBothLeaveWithOneCode) {
    for (const bool kept : {true, false}) {
        HeldTask held;
        held.kept = kept;
        zh::ProgramEnd end(held.task());
        auto fatal = std::async(std::launch::async, [&] { return end.finish(EndCause::FatalError); });
        ASSERT_EQ(held.started.get_future().wait_for(kBusyMachineEndWait), std::future_status::ready);
        auto display = std::async(std::launch::async, [&] { return end.finish(EndCause::DisplayLost); });
        // The second end does not leave while the task still runs.
        EXPECT_EQ(display.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        held.let_go.set_value();
        const int expected = kept ? 101 : 102;
        EXPECT_EQ(fatal.get(), expected);
        EXPECT_EQ(display.get(), expected);
        EXPECT_EQ(held.runs, 1);
        EXPECT_EQ(held.told, EndCause::FatalError);
        // An end after the task ended (a display lost while the losses box shows) runs nothing.
        EXPECT_EQ(end.finish(EndCause::DisplayLost), expected);
        EXPECT_EQ(held.runs, 1);
    }
}

// An end raised on the thread that runs the task cannot wait for it: it leaves at once, and as
// the task's answer is not known, nothing counts as kept.
TEST(ProgramEnd, AnEndFromInsideTheTaskDoesNotWaitForIt) {
    int inner = -1;
    zh::ProgramEnd* end_ptr = nullptr;
    zh::ProgramEnd end([&](EndCause) {
        inner = end_ptr->finish(EndCause::FatalError);
        return true;
    });
    end_ptr = &end;
    EXPECT_EQ(end.finish(EndCause::WindowClosed), 101);
    EXPECT_EQ(inner, 102);
}

// The process ends by the handlers' own paths: a lost display, and a real fatal error through
// GLib's log writer. Each death test runs in a fresh copy of this program.
class ProgramEndDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProgramEndDeathTest, ALostDisplayEndsWithItsCodeOnlyWhenEverythingWasKept) {
    const auto lose_display = [](bool kept) {
        auto* end = new zh::ProgramEnd([kept](EndCause how) {
            std::fputs(how == EndCause::DisplayLost ? "task: display\n" : "task: other\n", stderr);
            return kept;
        });
        zh::end_after_display_loss(*end);
    };
    EXPECT_EXIT(lose_display(true), testing::ExitedWithCode(1),
                testing::AllOf(testing::HasSubstr("task: display\n"), testing::HasSubstr("ending with code 1,")));
    EXPECT_EXIT(lose_display(false), testing::ExitedWithCode(102),
                testing::HasSubstr(std::string(kNotKeptEnding) + "\n"));
}

TEST_F(ProgramEndDeathTest, AFatalErrorRunsTheTaskAndEndsWithTheFatalCodeOrWith102) {
    const auto fail = [](bool kept) {
        auto* end = new zh::ProgramEnd([kept](EndCause how) {
            std::fputs(how == EndCause::FatalError ? "task: fatal\n" : "task: other\n", stderr);
            return kept;
        });
        zh::end_on_fatal_log(*end);
        g_error("the engine gave up");
    };
    EXPECT_EXIT(fail(true), testing::ExitedWithCode(101),
                testing::AllOf(testing::HasSubstr("the engine gave up"), testing::HasSubstr("task: fatal\n"),
                               testing::HasSubstr("ending with the fatal code (101)")));
    EXPECT_EXIT(
        fail(false), testing::ExitedWithCode(102),
        testing::AllOf(testing::HasSubstr("task: fatal\n"), testing::HasSubstr(std::string(kNotKeptEnding) + "\n"),
                       testing::Not(testing::HasSubstr("fatal code"))));
}

// The display lost while the box that tells of a lost send is open: the end already ran, so its
// lines are not said again, and the code stays 102.
TEST_F(ProgramEndDeathTest, ADisplayLostAfterTheEndRanSaysNothingTwice) {
    const auto lose_display_in_box = [] {
        auto* end = new zh::ProgramEnd([](EndCause) {
            std::fputs("told: the send was not kept\n", stderr);
            return false;
        });
        if (end->finish(EndCause::WindowClosed) != 102) std::_Exit(3);
        zh::end_after_display_loss(*end);
    };
    EXPECT_EXIT(lose_display_in_box(), testing::ExitedWithCode(102), testing::Truly([](const std::string& err) {
                    return count_of(err, "told: the send was not kept") == 1 &&
                           count_of(err, std::string(kNotKeptEnding) + "\n") == 1;
                }));
}
