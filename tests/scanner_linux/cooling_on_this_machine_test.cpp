// The real cooling sampler on this machine's Linux backend, with as many load threads as the program
// starts. What is checked is what the program decides: one load thread per logical processor under
// its name, each at the lowest priority, each free to run on every processor this process may (the
// program narrows no thread's affinity: taskset or a container's cpuset may leave out others), each
// doing work of its own, and every thread gone when the run is stopped or ends on its own. How busy
// the machine reads meanwhile is not: the load gives way to every other process by design, so a
// browser or a compiler beside it can take the processors from it.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "app/commands/cooling_commands.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/cooling/sampler.hpp"

namespace zorvan::scanner {
namespace {

using namespace std::chrono_literals;

// How long a wait for the program's threads to reach a point may take on a slow machine with every
// processor busy.
constexpr auto kBusyMachineWait = 60s;
// The processor time each load thread must be seen to spend: enough to tell a spinning thread from
// one that only named itself and set its priority, little enough for a thread at the lowest
// priority on a machine whose every processor is taken by others.
constexpr long kWorkSeenTicks = 10;  // clock ticks of 10 ms on Linux

struct Task {
    std::string name;
    int nice = 0;
    long cpu_ticks = 0;  // user + system time
    bool may_run_where_the_process_may = false;
};

// The processors the calling thread may run on, or those of thread `tid`.
bool affinity(pid_t tid, cpu_set_t* set) {
    CPU_ZERO(set);
    return sched_getaffinity(tid, sizeof *set, set) == 0;
}

// This process's threads whose names start with prefix, by thread id.
std::map<pid_t, Task> threads_named(const std::string& prefix) {
    cpu_set_t ours;
    const bool have_ours = affinity(0, &ours);
    std::map<pid_t, Task> found;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        Task t;
        std::getline(std::ifstream(task.path() / "comm"), t.name);
        if (t.name.rfind(prefix, 0) != 0) continue;
        // stat: "pid (comm) state ppid ...": after the name, field 12 is utime, 13 stime, 17 nice.
        std::string stat;
        if (!std::getline(std::ifstream(task.path() / "stat"), stat)) continue;  // ended meanwhile
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::vector<std::string> after_name;
        for (std::string field; after_name.size() < 17 && fields >> field;) after_name.push_back(field);
        if (after_name.size() < 17) continue;
        t.cpu_ticks = std::atol(after_name[11].c_str()) + std::atol(after_name[12].c_str());
        t.nice = std::atoi(after_name[16].c_str());
        const pid_t tid = std::atoi(task.path().filename().c_str());
        cpu_set_t theirs;
        t.may_run_where_the_process_may = have_ours && affinity(tid, &theirs) && CPU_EQUAL(&ours, &theirs);
        found.emplace(tid, t);
    }
    return found;
}

template <typename Done>
bool wait_until(Done done) {
    const auto by = std::chrono::steady_clock::now() + kBusyMachineWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= by) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The program's sampler on a thread of the test's own, joined however the test ends.
struct SamplerThread {
    win::Platform& platform;
    std::uint32_t threads;
    std::shared_ptr<CoolingRun> run = std::make_shared<CoolingRun>(threads);
    std::thread thread;

    SamplerThread(win::Platform& p, std::uint32_t n, std::chrono::milliseconds idle, std::chrono::milliseconds load)
        : platform(p),
          threads(n),
          thread([this, idle, load] { sampler_thread_main(platform, threads, run, idle, load); }) {}
    ~SamplerThread() { stop(); }
    void stop() {
        run->stop.store(true);
        if (thread.joinable()) thread.join();
    }
};

std::uint32_t processors_online() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<std::uint32_t>(std::clamp(online, 1L, 64L));  // the program counts the first group's
}

TEST(CoolingOnThisMachine, EachLoadThreadWorksAtTheLowestPriorityUntilTheRunIsStopped) {
    win::linux_backend::LinuxPlatform machine;
    win::Platform platform = machine.platform();
    const std::uint32_t threads = app::cooling_thread_count(platform);
    EXPECT_EQ(threads, processors_online());
    {
        // A load far longer than the test: it ends when the test stops the run, not on a clock.
        SamplerThread sampler(platform, threads, 100ms, 600s);

        // Every load thread names itself and then lowers its priority: the lowest thread priority is
        // nice 10 here (or the nice value the tests were started with, when that is lower still).
        std::map<pid_t, Task> first_seen;
        const bool all_started = wait_until([&] {
            first_seen = threads_named("cooling-load-");
            return first_seen.size() == threads &&
                   std::all_of(first_seen.begin(), first_seen.end(), [](const auto& t) { return t.second.nice >= 10; });
        });
        ASSERT_TRUE(all_started) << first_seen.size() << " of " << threads << " load threads at nice 10 or lower";
        EXPECT_EQ(threads_named("cooling-sampler").size(), 1u);
        for (const auto& [tid, t] : first_seen) EXPECT_TRUE(t.may_run_where_the_process_may) << t.name;

        // Each spins on its own: its own processor time grows, however little of the machine the
        // others leave it.
        std::map<pid_t, Task> now;
        const bool all_worked = wait_until([&] {
            now = threads_named("cooling-load-");
            return std::all_of(first_seen.begin(), first_seen.end(), [&](const auto& t) {
                const auto later = now.find(t.first);
                return later != now.end() && later->second.cpu_ticks - t.second.cpu_ticks >= kWorkSeenTicks;
            });
        });
        EXPECT_TRUE(all_worked);
        for (const auto& [tid, t] : first_seen) {
            const auto later = now.find(tid);
            ASSERT_NE(later, now.end()) << t.name << " ended before the run was stopped";
            EXPECT_GE(later->second.cpu_ticks - t.cpu_ticks, kWorkSeenTicks) << t.name;
            EXPECT_GE(later->second.nice, 10) << t.name;
        }

        sampler.stop();
        const CoolingProgress p = snapshot_cooling_progress(*sampler.run);
        EXPECT_EQ(p.state, CoolingState::Cancelled);
        ASSERT_FALSE(p.samples.empty());
        EXPECT_EQ(p.samples.front().t_ms, 0u);
    }
    EXPECT_EQ(machine.open_handles(), "");
    // The sampler joined every load thread before it ended; the kernel lets go of a joined thread's
    // entry a moment later.
    EXPECT_TRUE(wait_until([] { return threads_named("cooling-").empty(); }));
}

TEST(CoolingOnThisMachine, ARunLeftAloneEndsDoneWithEveryThreadGone) {
    win::linux_backend::LinuxPlatform machine;
    win::Platform platform = machine.platform();
    const std::uint32_t threads = app::cooling_thread_count(platform);
    {
        SamplerThread sampler(platform, threads, 500ms, 1000ms);
        if (sampler.thread.joinable()) sampler.thread.join();  // ends on its own
        const CoolingProgress p = snapshot_cooling_progress(*sampler.run);
        EXPECT_EQ(p.state, CoolingState::Done);
        // Ticks are due every 500 ms and a late one is followed at once by the next, but the run
        // ends at its first tick past the end: a sampler kept waiting until then on a busy machine
        // never takes the ticks still due. The first tick and the last are always there.
        ASSERT_GE(p.samples.size(), 2u);
        EXPECT_EQ(p.samples.front().t_ms, 0u);
        EXPECT_GE(p.samples.back().t_ms, 1500u);
    }
    EXPECT_EQ(machine.open_handles(), "");
    EXPECT_TRUE(wait_until([] { return threads_named("cooling-").empty(); }));
}

}  // namespace
}  // namespace zorvan::scanner
