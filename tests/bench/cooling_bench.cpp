// Cooling benchmark (not a test): runs of the real sampler on this machine through the
// commands' own start and stop. Prints how late each tick of a whole run collected its counters
// against its due time, at rest and while every processor is loaded, and how long after a stop
// request the run reads cancelled.
//   zorvan-bench-cooling [stop runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/commands/cooling_commands.hpp"
#include "app/state/app_state.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/cooling/sampler.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace win = zorvan::win;
namespace scanner = zorvan::scanner;

// The counters, noting when each collection is asked for: the sampler collects once before its
// start time and then once at every tick, right after reading the clock.
class TimedCounters final : public win::PerfCounters {
public:
    explicit TimedCounters(win::PerfCounters& inner) : inner_(inner) {}
    std::vector<Clock::time_point> collections() {
        std::lock_guard lock(mutex_);
        return times_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        times_.clear();
    }

    std::uint32_t open_query(const char16_t* s, std::uint64_t u, win::PdhQuery* q) override {
        return inner_.open_query(s, u, q);
    }
    std::uint32_t add_english_counter(win::PdhQuery q, const char16_t* p, std::uint64_t u,
                                      win::PdhCounter* c) override {
        return inner_.add_english_counter(q, p, u, c);
    }
    std::uint32_t collect_query_data(win::PdhQuery q) override {
        {
            std::lock_guard lock(mutex_);
            times_.push_back(Clock::now());
        }
        return inner_.collect_query_data(q);
    }
    std::uint32_t get_formatted_counter_value(win::PdhCounter c, std::uint32_t f, std::uint32_t* t,
                                              win::PdhFmtCounterValue* v) override {
        return inner_.get_formatted_counter_value(c, f, t, v);
    }
    std::uint32_t get_formatted_counter_array(win::PdhCounter c, std::uint32_t f, std::uint32_t* s, std::uint32_t* n,
                                              std::span<std::uint8_t> b) override {
        return inner_.get_formatted_counter_array(c, f, s, n, b);
    }
    std::uint32_t close_query(win::PdhQuery q) override { return inner_.close_query(q); }

private:
    win::PerfCounters& inner_;
    std::mutex mutex_;
    std::vector<Clock::time_point> times_;
};

scanner::CoolingProgress progress_of(zorvan::app::AppState& state) {
    auto run = *state.cooling_test.lock();
    return scanner::snapshot_cooling_progress(*run);
}

void print_stats(const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    const double p95 =
        v[std::min(v.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(v.size() - 1) + 0.5))];
    std::printf("%s (ms, %zu): median %.2f, p95 %.2f, max %.2f\n", what, v.size(), median, p95, v.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int stop_runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    win::linux_backend::LinuxPlatform machine;
    TimedCounters counters(machine.perf);
    win::Platform base = machine.platform();
    win::Platform platform{base.registry,   base.setup,     base.token,   base.environment, base.clock,
                           base.user_proxy, base.processes, base.folders, base.firmware,    base.memory,
                           base.processor,  base.power,     base.random,  base.files,       base.display,
                           counters,        base.threads,   base.pipes};
    zorvan::app::AppState state(machine.clock);
    const zorvan::app::CoolingDurations durations{scanner::kCoolingIdle, scanner::kCoolingLoad};
    std::printf("load threads: %u\n", zorvan::app::cooling_thread_count(platform));

    // One whole run: the lateness of every tick against start + k x 500 ms.
    if (!zorvan::app::start_cooling_test(platform, state, durations)) return 1;
    while (progress_of(state).state == scanner::CoolingState::Running) std::this_thread::sleep_for(100ms);
    const auto times = counters.collections();
    const auto p = progress_of(state);
    std::vector<double> idle, load;
    for (std::size_t k = 0; k + 1 < times.size(); ++k) {
        const auto due = times[0] + k * scanner::kCoolingTickPeriod;
        const double late = std::chrono::duration<double, std::milli>(times[k + 1] - due).count();
        (k < p.samples.size() && p.samples[k].load ? load : idle).push_back(late);
    }
    std::printf("whole run: %zu samples, state %s\n", p.samples.size(),
                std::string(scanner::cooling_state_text(p.state)).c_str());
    print_stats("tick lateness at rest", idle);
    print_stats("tick lateness under full load", load);

    // Stops about two seconds into the load, at a random point between two ticks (the sampler
    // sees the flag before each sleep slice): from the stop request to the run reading cancelled.
    std::vector<double> stops;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> offset_ms(0, 499);
    for (int i = 0; i < stop_runs; ++i) {
        if (!zorvan::app::start_cooling_test(platform, state, durations)) return 1;
        while (progress_of(state).elapsed_ms < 5000) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(offset_ms(random)));
        const auto asked = Clock::now();
        if (!zorvan::app::stop_cooling_test(state)) return 1;
        while (progress_of(state).state == scanner::CoolingState::Running) std::this_thread::sleep_for(100us);
        stops.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    print_stats("stop to cancelled", stops);
    // The last sampler lets go of its handles just after writing the state.
    std::this_thread::sleep_for(200ms);
    const std::string open = machine.open_handles();
    if (!open.empty()) std::printf("handles left open: %s\n", open.c_str());
    return 0;
}
