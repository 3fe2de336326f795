// The real cooling sampler on this machine's Linux backend, shortened to half a second at rest
// and 2.5 s of load, with as many load threads as the program starts (the machine's logical
// processors): the load threads exist under their names, keep busy every processor this process
// may run on (its affinity set: taskset or a container's cpuset may leave out others, which no
// load of ours can reach), and are all gone when the run has ended.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

struct CpuTimes {
    std::uint64_t all = 0;
    std::uint64_t idle = 0;
};

// Clock ticks of each online processor from /proc/stat, by processor number.
std::map<int, CpuTimes> per_cpu_times() {
    std::map<int, CpuTimes> out;
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] == ' ') continue;
        std::istringstream fields(line.substr(3));
        int cpu = -1;
        fields >> cpu;
        std::uint64_t t[8] = {};
        for (auto& v : t) fields >> v;
        CpuTimes times;
        for (auto v : t) times.all += v;
        times.idle = t[3] + t[4];
        out[cpu] = times;
    }
    return out;
}

// The processors this process may run on.
std::set<int> usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::set<int> out;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) out.insert(cpu);
    }
    return out;
}

struct Task {
    std::string name;
    int nice = 0;
};

// This process's threads whose names start with prefix, with their nice values.
std::vector<Task> threads_named(const std::string& prefix) {
    std::vector<Task> found;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        Task t;
        std::getline(std::ifstream(task.path() / "comm"), t.name);
        if (t.name.rfind(prefix, 0) != 0) continue;
        // stat: "pid (comm) state ppid ...": the nice value is the 17th field after the name.
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string field;
        for (int i = 0; i < 17 && fields >> field; ++i) {
        }
        t.nice = std::atoi(field.c_str());
        found.push_back(t);
    }
    return found;
}

bool load_has_begun(CoolingRun& run) {
    const auto p = snapshot_cooling_progress(run);
    return !p.samples.empty() && p.samples.back().load;
}

bool run_is_over(CoolingRun& run) { return snapshot_cooling_progress(run).state != CoolingState::Running; }

TEST(CoolingOnThisMachine, TheLoadBusiesEveryProcessorAndEveryThreadEnds) {
    win::linux_backend::LinuxPlatform machine;
    win::Platform platform = machine.platform();
    const std::uint32_t threads = app::cooling_thread_count(platform);
    ASSERT_GE(threads, 1u);
    const std::set<int> usable = usable_cpus();
    ASSERT_FALSE(usable.empty());
    // The load threads are looked at, and the processors measured for a second, while the load
    // runs. A test thread kept waiting on a busy machine may see a run only once its load is over,
    // or too near its end: such a run is made again, for as long as a slow machine may need to let
    // the test look in time.
    const auto measured_by = std::chrono::steady_clock::now() + kBusyMachineWait;
    for (bool measured = false; !measured;) {
        auto run = std::make_shared<CoolingRun>(threads);
        std::thread sampler([&] { sampler_thread_main(platform, threads, run, 500ms, 2500ms); });

        while (!load_has_begun(*run)) std::this_thread::sleep_for(10ms);
        // Every load thread names itself and then lowers its priority a moment later; on a slow,
        // busy machine the moment is long. The load gives way to everything else: the lowest
        // thread priority is nice 10 here (or the nice value the tests were started with, when
        // that is lower still).
        std::vector<Task> load_threads;  // the latest look that found the most of them
        const auto all_at_the_lowest_priority = [&] {
            auto found = threads_named("cooling-load-");
            if (found.size() >= load_threads.size()) load_threads = std::move(found);
            return load_threads.size() == threads &&
                   std::all_of(load_threads.begin(), load_threads.end(), [](const Task& t) { return t.nice >= 10; });
        };
        const auto started_by = std::chrono::steady_clock::now() + kBusyMachineWait;
        bool seen = false;
        while (!(seen = all_at_the_lowest_priority()) && !run_is_over(*run) &&
               std::chrono::steady_clock::now() < started_by)
            std::this_thread::sleep_for(10ms);
        std::map<int, CpuTimes> before, after;
        bool within_the_load = false;
        if (seen) {
            EXPECT_EQ(threads_named("cooling-sampler").size(), 1u);
            before = per_cpu_times();
            std::this_thread::sleep_for(1000ms);
            after = per_cpu_times();
            // A load thread ends only with the load: all still there, the second was inside it.
            within_the_load = threads_named("cooling-load-").size() == threads;
        }
        sampler.join();

        const CoolingProgress p = snapshot_cooling_progress(*run);
        EXPECT_EQ(p.state, CoolingState::Done);
        // Ticks are due every 500 ms and a late one is followed at once by the next, but the run
        // ends at its first tick past the end: a sampler kept waiting until then on a busy machine
        // never takes the ticks still due. The first tick and the last are always there.
        ASSERT_GE(p.samples.size(), 2u);
        EXPECT_EQ(p.samples.front().t_ms, 0u);
        EXPECT_GE(p.samples.back().t_ms, 3000u);
        EXPECT_EQ(machine.open_handles(), "");
        // The threads themselves are gone once the run has ended (as soon as a busy machine lets
        // them).
        const auto gone_by = std::chrono::steady_clock::now() + kBusyMachineWait;
        while (!threads_named("cooling-").empty() && std::chrono::steady_clock::now() < gone_by)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(threads_named("cooling-").empty());

        if (!seen || !within_the_load) {
            if (std::chrono::steady_clock::now() < measured_by) continue;  // looked too late: again
            if (seen) {
                ADD_FAILURE() << "the load threads ended before a second of the processors' time was measured";
            } else {
                EXPECT_EQ(load_threads.size(), threads);
                for (const Task& t : load_threads) EXPECT_GE(t.nice, 10) << t.name;
                ADD_FAILURE() << "the load threads were never all seen at the lowest priority while the load ran";
            }
            break;
        }
        measured = true;
        // The processors this process can reach were busy throughout that second.
        std::size_t online = 0, reachable = 0;
        for (const auto& [cpu, then] : before) {
            if (!after.contains(cpu)) continue;
            ++online;
            if (!usable.contains(cpu)) continue;  // beyond this process's reach
            ++reachable;
            const double total = static_cast<double>(after[cpu].all - then.all);
            const double idle = static_cast<double>(after[cpu].idle - then.idle);
            ASSERT_GT(total, 0.0) << "cpu" << cpu;
            EXPECT_GE((total - idle) / total * 100.0, 90.0) << "cpu" << cpu;
        }
        ASSERT_GE(reachable, 1u);
        // The counter sees the same for the whole machine: every loaded sample after the first
        // reads near full on the processors the load can reach, whatever the others do.
        const double least_busy = 90.0 * static_cast<double>(reachable) / static_cast<double>(online);
        std::vector<double> busy;
        for (const auto& s : p.samples) {
            if (s.load && s.t_ms >= 1000 && s.busy_pct) busy.push_back(*s.busy_pct);
        }
        ASSERT_FALSE(busy.empty());
        EXPECT_GE(*std::min_element(busy.begin(), busy.end()), least_busy);
    }
}

}  // namespace
}  // namespace zorvan::scanner
