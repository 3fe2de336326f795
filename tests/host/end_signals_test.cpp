#include "host/end_signals.hpp"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zh = zorvan::host;

namespace {

// How long a signal may take to come round to the main loop on a slow machine with every
// processor busy.
constexpr std::chrono::seconds kBusyMachineWait{60};

// Runs the default main loop's context until `done`, or for at most `bound`. Each turn blocks until
// a source of the context is ready (a signal's source is woken by GLib's signal thread), so the
// wait follows the signal's own path, with no polling rhythm of its own.
template <typename Done>
void run_loop_until(Done done, std::chrono::milliseconds bound) {
    bool out_of_time = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(bound.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &out_of_time);
    while (!done() && !out_of_time) g_main_context_iteration(nullptr, TRUE);
    if (!out_of_time) g_source_remove(timer);
}

// Each end signal at its default action while a test runs, as the program finds them when started
// from a desktop or a terminal, whatever the runner of the tests left: a shell's background job
// starts with SIGINT ignored and nohup with SIGHUP, and a signal ignored at start stays ignored.
class DefaultEndSignals {
public:
    DefaultEndSignals() {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kNumbers[i], &plain, &before_[i]);
    }
    ~DefaultEndSignals() {
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kNumbers[i], &before_[i], nullptr);
    }
    DefaultEndSignals(const DefaultEndSignals&) = delete;
    DefaultEndSignals& operator=(const DefaultEndSignals&) = delete;

private:
    static constexpr std::size_t kCount = 3;
    static constexpr int kNumbers[kCount] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before_[kCount] {};
};

// A plain handler another part of the process set before the program watched the signal.
volatile sig_atomic_t other_handler_ran = 0;
void other_handler(int) { other_handler_ran = 1; }

}  // namespace

// A real signal to this process: the callback runs later from the main loop with its name, and
// the process lives on. Two of one signal before the loop looks may be seen as one.
TEST(EndSignals, EachEndSignalReachesTheCallbackFromTheMainLoop) {
    DefaultEndSignals defaults;
    std::vector<std::string> seen;
    zh::EndSignals signals([&](const char* name) { seen.emplace_back(name); });
    for (const auto& [number, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        seen.clear();
        ASSERT_EQ(kill(getpid(), number), 0);
        EXPECT_TRUE(seen.empty()) << "ran inside the signal handler";
        run_loop_until([&] { return !seen.empty(); }, kBusyMachineWait);
        EXPECT_EQ(seen, std::vector<std::string>{name});
    }
}

// A program started with SIGHUP ignored (nohup) keeps ignoring it: no callback, no end.
TEST(EndSignals, ASignalIgnoredAtStartStaysIgnored) {
    DefaultEndSignals defaults;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    int calls = 0;
    {
        zh::EndSignals signals([&](const char*) { ++calls; });
        // An ignored signal is dropped when it is sent, so nothing can be left to come later.
        ASSERT_EQ(kill(getpid(), SIGHUP), 0);
        run_loop_until([] { return false; }, std::chrono::milliseconds(200));
    }
    struct sigaction after {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

// A handler some library set before the program's own (a plain one, not an ignore) is no reason to
// leave the signal alone: the end still comes through the main loop, and that handler never runs.
TEST(EndSignals, ASignalWithAnotherHandlerAtStartIsWatchedAllTheSame) {
    DefaultEndSignals defaults;
    for (const auto& [number, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        struct sigaction other {};
        other.sa_handler = other_handler;
        ASSERT_EQ(sigaction(number, &other, nullptr), 0);
        other_handler_ran = 0;
        std::vector<std::string> seen;
        zh::EndSignals signals([&](const char* signal_name) { seen.emplace_back(signal_name); });
        ASSERT_EQ(kill(getpid(), number), 0);
        run_loop_until([&] { return !seen.empty() || other_handler_ran != 0; }, kBusyMachineWait);
        EXPECT_EQ(seen, std::vector<std::string>{name});
        EXPECT_EQ(other_handler_ran, 0) << name;
    }
}

// Watched from the program's start: a signal that came before the window ran reached the first
// callback; routed to the window's, it is passed on once more, so it still ends the program.
TEST(EndSignals, ASignalThatCameBeforeTheRouteIsPassedOnToIt) {
    DefaultEndSignals defaults;
    std::vector<std::string> early;
    std::vector<std::string> routed;
    zh::EndSignals signals([&](const char* name) { early.emplace_back(name); });
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    run_loop_until([&] { return !early.empty(); }, kBusyMachineWait);
    EXPECT_EQ(early, std::vector<std::string>{"SIGTERM"});
    signals.route_to([&](const char* name) { routed.emplace_back(name); });
    run_loop_until([&] { return !routed.empty(); }, kBusyMachineWait);
    EXPECT_EQ(routed, std::vector<std::string>{"SIGTERM"});
    // Later signals go to the route alone.
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    run_loop_until([&] { return routed.size() == 2; }, kBusyMachineWait);
    EXPECT_EQ(routed, (std::vector<std::string>{"SIGTERM", "SIGINT"}));
    EXPECT_EQ(early.size(), 1u);
}
