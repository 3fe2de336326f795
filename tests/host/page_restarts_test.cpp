/*
 * Checks how PageRestarts decides between reloading the page and giving up as ends come in. Each
 * end is fed to on_end with its own time point, and on_end answers GiveUp only when it makes three
 * ends within less than a minute. Otherwise it answers Reload. The window slides, so old ends drop
 * out and a later burst can still give up. recent_ends reports how many ends are still inside that
 * window.
 */
#include "host/page_restarts.hpp"

#include <gtest/gtest.h>

namespace zh = zorvan::host;
using D = zh::PageRestarts::Decision;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The decisions for ends at these times, counted from one start.
std::vector<D> decisions_for(std::initializer_list<milliseconds> times) {
    // One PageRestarts object takes every time of a case, so each decision counts the ends fed
    // before it.
    zh::PageRestarts restarts;
    // Times are fixed offsets from one made-up point an hour past the clock's epoch, so the cases
    // read no real clock and replay the same on every run.
    const auto start = zh::PageRestarts::Clock::time_point{} + std::chrono::hours(1);
    std::vector<D> out;
    for (const auto t : times) out.push_back(restarts.on_end(start + t));
    return out;
}

}  // namespace

// An end exactly 60 s before the third falls outside the window: 0, 30, 60 reloads three times,
// while 0, 30, 59.999 gives up. In 0, 40, 70, 99 the end at 99 finds 40, 70 and 99 inside its
// minute, and gives up.
TEST(PageRestarts, ThreeEndsWithinAMinuteGiveUpAndEndsFurtherApartReloadEveryTime) {
    struct Case {
        const char* what;
        std::initializer_list<milliseconds> times;
        std::vector<D> expected;
    };
    const Case cases[] = {
        {"one end", {seconds(0)}, {D::Reload}},
        {"two ends at once", {seconds(0), seconds(0)}, {D::Reload, D::Reload}},
        {"three ends at once", {seconds(0), seconds(0), seconds(0)}, {D::Reload, D::Reload, D::GiveUp}},
        {"the third just inside the minute",
         {seconds(0), seconds(30), milliseconds(59'999)},
         {D::Reload, D::Reload, D::GiveUp}},
        {"the first exactly a minute before the third",
         {seconds(0), seconds(30), seconds(60)},
         {D::Reload, D::Reload, D::Reload}},
        {"one a minute, for an hour's worth",
         {seconds(0), seconds(60), seconds(120), seconds(180), seconds(240), seconds(300)},
         {D::Reload, D::Reload, D::Reload, D::Reload, D::Reload, D::Reload}},
        // The window slides: the old ends drop out, and three close ones later still give up.
        {"a quiet spell, then a burst",
         {seconds(0), seconds(50), seconds(200), seconds(201), seconds(202)},
         {D::Reload, D::Reload, D::Reload, D::Reload, D::GiveUp}},
        {"the second and third of four within a minute of the fourth",
         {seconds(0), seconds(40), seconds(70), seconds(99)},
         {D::Reload, D::Reload, D::Reload, D::GiveUp}},
    };
    for (const auto& c : cases) EXPECT_EQ(decisions_for(c.times), c.expected) << c.what;
}

// The end at t0 + 65 s pushes the one at t0 out (65 s apart), leaving those at 10 s and 65 s, so
// the count stays 2.
TEST(PageRestarts, CountsOnlyTheEndsWithinTheWindow) {
    zh::PageRestarts restarts;
    const auto t0 = zh::PageRestarts::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(restarts.recent_ends(), 0u);
    (void)restarts.on_end(t0);  // the count is what is looked at here
    (void)restarts.on_end(t0 + seconds(10));
    EXPECT_EQ(restarts.recent_ends(), 2u);
    (void)restarts.on_end(t0 + seconds(65));
    EXPECT_EQ(restarts.recent_ends(), 2u);
}
