// The cooling sampler on the fake platform: the fake clock makes a 33-second run take
// milliseconds, the fake threads run the load on real threads and count them, and wrappers
// around single groups stop the run, make a tick late or make the sampler fail at set moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/fake/fake_platform.hpp"
#include "scanner/cooling/cooling_batteries.hpp"
#include "scanner/cooling/load_pool.hpp"
#include "scanner/cooling/readings.hpp"
#include "scanner/cooling/sampler.hpp"
#include "scanner/cooling/sampler_sources.hpp"

namespace zorvan::scanner {
namespace {

using namespace std::chrono_literals;
using win::fake::FakeCounter;
using win::fake::FakeCounterItem;
using win::fake::FakeCounterReading;
using win::fake::FakePlatform;

// The full-run test expects these defaults to give 3,000 ms of idle sampling followed by load up
// to 33,000 ms in all.
constexpr auto kIdle = kCoolingIdle;
constexpr auto kLoad = kCoolingLoad;

// The fake's groups, with any of the wrapped ones put in their place.
struct Swaps {
    // A null member keeps the fake's own group. A set one replaces it, so a test swaps in only the
    // wrappers it needs.
    win::Clock* clock = nullptr;
    win::Power* power = nullptr;
    win::PerfCounters* perf = nullptr;
    win::Threads* threads = nullptr;
};

// Builds a platform from the fake's groups, putting in each non-null group from the swaps. The
// arguments follow the platform constructor's order, so a new group must be added at the same
// position.
win::Platform platform_with(FakePlatform& f, Swaps s) {
    return win::Platform{f.registry,
                         f.setup,
                         f.token,
                         f.environment,
                         s.clock ? *s.clock : f.clock,
                         f.user_proxy,
                         f.processes,
                         f.folders,
                         f.firmware,
                         f.memory,
                         f.processor,
                         s.power ? *s.power : f.power,
                         f.random,
                         f.files,
                         f.display,
                         s.perf ? *s.perf : f.perf,
                         s.threads ? *s.threads : f.threads,
                         f.pipes};
}

// A clock that calls a hook after every sleep with the time since the sampler's start.
class HookedClock final : public win::Clock {
public:
    // The start time is taken here, so the hook's elapsed time counts from when the clock is
    // built. The tests build it just before calling the sampler.
    HookedClock(win::fake::FakeClock& clock, std::function<void(std::uint64_t elapsed_ms)> hook)
        : clock_(clock), start_(clock.monotonic_ns()), hook_(std::move(hook)) {}
    std::int64_t unix_time_ms() override { return clock_.unix_time_ms(); }
    std::uint64_t monotonic_ns() override { return clock_.monotonic_ns(); }
    // The fake sleep advances the clock first, so the hook sees the time after this sleep.
    // Nanoseconds are cut down to whole milliseconds.
    void sleep_ms(std::uint32_t ms) override {
        clock_.sleep_ms(ms);
        hook_((clock_.monotonic_ns() - start_) / 1'000'000);
    }

private:
    win::fake::FakeClock& clock_;
    std::uint64_t start_;
    std::function<void(std::uint64_t)> hook_;
};

// Counters that call a hook before every collection (numbered from 0; the sampler's start
// makes collection 0).
class HookedPerf final : public win::PerfCounters {
public:
    HookedPerf(win::PerfCounters& perf, std::function<void(std::size_t)> hook) : perf_(perf), hook_(std::move(hook)) {}
    std::uint32_t open_query(const char16_t* source, std::uint64_t user, win::PdhQuery* query) override {
        return perf_.open_query(source, user, query);
    }
    std::uint32_t add_english_counter(win::PdhQuery query, const char16_t* path, std::uint64_t user,
                                      win::PdhCounter* counter) override {
        return perf_.add_english_counter(query, path, user, counter);
    }
    // The post-increment hands the hook the number before counting this call. The sampler's start
    // gets 0, and the tick due at k × 500 ms gets k + 1. The hook runs before the real collection,
    // so it can throw or move the clock inside that tick.
    std::uint32_t collect_query_data(win::PdhQuery query) override {
        hook_(collections_++);
        return perf_.collect_query_data(query);
    }
    std::uint32_t get_formatted_counter_value(win::PdhCounter counter, std::uint32_t format, std::uint32_t* type,
                                              win::PdhFmtCounterValue* value) override {
        return perf_.get_formatted_counter_value(counter, format, type, value);
    }
    std::uint32_t get_formatted_counter_array(win::PdhCounter counter, std::uint32_t format, std::uint32_t* size,
                                              std::uint32_t* count, std::span<std::uint8_t> buffer) override {
        return perf_.get_formatted_counter_array(counter, format, size, count, buffer);
    }
    std::uint32_t close_query(win::PdhQuery query) override { return perf_.close_query(query); }

private:
    win::PerfCounters& perf_;
    std::function<void(std::size_t)> hook_;
    std::size_t collections_ = 0;
};

// Threads that note the run's state whenever the sampler waits for a load thread, and can make
// the first load thread fail as it starts.
class WatchedThreads final : public win::Threads {
public:
    WatchedThreads(win::Threads& threads, CoolingRun& run) : threads_(threads), run_(run) {}
    // The exchange returns true only to the first caller and clears the flag in the same step, so
    // only one of the concurrent load threads throws, even if several race.
    std::atomic<bool> fail_first_priority{false};
    // Filled by `wait_for_thread`; each entry is the run's state at the moment the sampler began
    // waiting for one load thread.
    std::vector<CoolingState> states_at_wait;

    win::Handle create_thread(std::size_t stack, std::function<void()> body) override {
        return threads_.create_thread(stack, std::move(body));
    }
    // The state is read under the progress lock before delegating. This shows whether the sampler
    // joins its load threads before or after it publishes a final state.
    std::uint32_t wait_for_thread(win::Handle thread, std::uint32_t timeout_ms) override {
        states_at_wait.push_back(run_.progress.lock()->state);
        return threads_.wait_for_thread(thread, timeout_ms);
    }
    bool close_thread(win::Handle thread) override { return threads_.close_thread(thread); }
    win::Handle current_thread() override { return threads_.current_thread(); }
    std::uint32_t current_thread_id() override { return threads_.current_thread_id(); }
    // The throw happens before delegating, so the failed call never reaches the fake. That is why
    // the failing-thread test counts one priority call fewer than threads started.
    bool set_thread_priority(win::Handle thread, std::int32_t priority) override {
        if (fail_first_priority.exchange(false)) throw std::runtime_error("load thread failed");
        return threads_.set_thread_priority(thread, priority);
    }
    bool set_thread_information(win::Handle thread, std::uint32_t info_class,
                                std::span<const std::uint8_t> information) override {
        return threads_.set_thread_information(thread, info_class, information);
    }
    std::int32_t set_thread_description(win::Handle thread, const char16_t* description) override {
        return threads_.set_thread_description(thread, description);
    }
    std::int32_t get_thread_description(win::Handle thread, std::u16string* description) override {
        return threads_.get_thread_description(thread, description);
    }

private:
    win::Threads& threads_;
    CoolingRun& run_;
};

// A power status that answers a scripted list, one entry per call (the last repeats); an entry
// of none fails the call.
class ScriptedPower final : public win::Power {
public:
    std::vector<std::optional<win::SystemPowerStatus>> answers;
    // `calls_` grows on every call, and the index is capped at the last entry. With four answers,
    // calls 0 to 3 read their own entry and every later call reads the fourth. A null entry
    // returns false without touching `status`.
    bool get_system_power_status(win::SystemPowerStatus* status) override {
        const auto& a = answers[std::min(calls_++, answers.size() - 1)];
        if (!a) return false;
        *status = *a;
        return true;
    }

private:
    std::size_t calls_ = 0;
};

// Only the AC-line byte and the status flag are set. The status flag is the byte the sampler reads
// as the saver flag.
win::SystemPowerStatus power_status(std::uint8_t ac_line, std::uint8_t saver = 0) {
    win::SystemPowerStatus s;
    s.ac_line_status = ac_line;
    s.system_status_flag = saver;
    return s;
}

// One reading with a call status and a counter status. The defaults are success and valid data, so
// `reads(50)` is a plain good value of 50.
FakeCounter reads(double value, std::uint32_t status = 0, std::uint32_t c_status = win::kPdhCstatusValidData) {
    FakeCounter c;
    c.readings = {FakeCounterReading{status, c_status, value}};
    return c;
}

// One array read whose items are the thermal zones. Each item carries a name, a counter status and
// a value.
FakeCounter zones(std::vector<FakeCounterItem> items) {
    FakeCounter c;
    c.arrays = {std::move(items)};
    return c;
}

// The add call itself fails with a no-counter status, so the sampler never gets a handle for this
// path.
FakeCounter not_added() {
    FakeCounter c;
    c.add_status = win::kPdhCstatusNoCounter;
    return c;
}

// Writes each value as four bytes, low byte first. For example, `le32({1800})` gives 0x08, 0x07,
// 0x00, 0x00, and two values give eight bytes.
std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

// A battery device: its tag, its capabilities and the status it reports.
void add_battery(FakePlatform& f, const std::string& path, std::uint32_t caps, std::uint32_t power_state,
                 std::int32_t rate_mw, std::uint32_t tag = 7) {
    // Registering the interface is what puts the path in the battery device list. The device
    // replies below answer only when that path is opened.
    f.setup.add_interface(win::kGuidDevclassBattery, path);
    std::vector<std::uint8_t> info(36, 0);  // BATTERY_INFORMATION, the capabilities first
    std::memcpy(info.data(), &caps, 4);
    f.files.add_device(path)
        .reply(win::kIoctlBatteryQueryTag, le32({tag}))
        .reply(win::kIoctlBatteryQueryInformation, info)
        .reply(win::kIoctlBatteryQueryStatus, le32({power_state, 40000, 11000, static_cast<std::uint32_t>(rate_mw)}));
}

constexpr std::uint32_t kSystemBattery = win::kBatterySystemBattery;

// Each test gets a fresh fake platform and a run sized for 4 threads. Tests that run again must
// replace `run`, because a finished run keeps its state and samples.
class Sampler : public ::testing::Test {
protected:
    FakePlatform fake;
    std::shared_ptr<CoolingRun> run = std::make_shared<CoolingRun>(4);

    // Runs the sampler to completion on the calling thread, then copies the progress. Every check
    // therefore sees the final state and all samples.
    CoolingProgress go(win::Platform platform, std::uint32_t threads = 4, std::chrono::milliseconds idle = kIdle,
                       std::chrono::milliseconds load = kLoad) {
        run_cooling_sampler(platform, threads, run, idle, load);
        return snapshot_cooling_progress(*run);
    }
    CoolingProgress go(std::uint32_t threads = 4) { return go(fake.platform(), threads); }

    // Every load thread has ended and every handle the sampler opened is closed.
    void expect_all_cleaned_up() {
        EXPECT_EQ(fake.threads.threads_running(), 0u);
        // An empty string from the fake means every handle opened through it has been closed.
        EXPECT_EQ(fake.open_handles(), "");
    }
};

// The names the load threads gave themselves, in index order (they start in any order).
std::vector<std::u16string> sorted_names(const FakePlatform& f) {
    // Sorting puts "cooling-load-0" to "cooling-load-3" in index order. This holds only while
    // indices have one digit.
    auto names = f.threads.descriptions();
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint64_t> times(const CoolingProgress& p) {
    std::vector<std::uint64_t> t;
    for (const auto& s : p.samples) t.push_back(s.t_ms);
    return t;
}

// 0 to 33,000 ms in steps of 500 ms gives 33000 / 500 + 1 = 67 samples. The tick at 3,000 ms is
// the first with load set.
TEST_F(Sampler, AFullRunTakes67SamplesOnScheduleAndLoadsFromThreeSeconds) {
    const CoolingProgress p = go();
    ASSERT_EQ(p.samples.size(), 67u);
    for (std::size_t k = 0; k < p.samples.size(); ++k) {
        EXPECT_EQ(p.samples[k].t_ms, k * 500) << k;
        EXPECT_EQ(p.samples[k].load, k * 500 >= 3000) << k;
    }
    EXPECT_EQ(p.state, CoolingState::Done);
    EXPECT_EQ(p.elapsed_ms, 33000u);
    EXPECT_EQ(p.threads, 4u);
    // Total sleep equal to the elapsed time shows the sampler waits exactly up to each due tick
    // and no longer.
    EXPECT_EQ(fake.clock.total_slept_ms(), 33000u);

    // One load thread per processor, named by index, at the lowest priority with throttling off.
    EXPECT_EQ(fake.threads.creation_stack_sizes(), std::vector<std::size_t>(4, 2u * 1024 * 1024));
    EXPECT_EQ(sorted_names(fake), (std::vector<std::u16string>{u"cooling-load-0", u"cooling-load-1", u"cooling-load-2",
                                                               u"cooling-load-3"}));
    const auto priorities = fake.threads.priority_calls();
    ASSERT_EQ(priorities.size(), 4u);
    for (const auto& c : priorities) EXPECT_EQ(c.priority, win::kThreadPriorityLowest);
    const auto throttling = fake.threads.information_calls();
    ASSERT_EQ(throttling.size(), 4u);
    for (const auto& c : throttling) {
        EXPECT_EQ(c.info_class, win::kThreadPowerThrottling);
        EXPECT_EQ(c.information, le32({1, 1, 0}));  // version 1, execution speed controlled, state off
    }
    expect_all_cleaned_up();
}

// Stopping at 10,200 ms, which is not a tick time, shows the sampler checks the flag between
// shorter sleep slices. Ticks 0 to 10,000 ms give 21 samples.
TEST_F(Sampler, StopAtTenPointTwoSecondsEndsWithinASliceAfterJoiningTheLoad) {
    // The hook runs after each sleep. The first sleep that ends at or past 10,200 ms sets the stop
    // flag the sampler checks next.
    HookedClock clock(fake.clock, [this](std::uint64_t elapsed_ms) {
        if (elapsed_ms >= 10200) run->stop.store(true);
    });
    WatchedThreads threads(fake.threads, *run);
    const CoolingProgress p = go(platform_with(fake, {.clock = &clock, .threads = &threads}));
    EXPECT_EQ(p.state, CoolingState::Cancelled);
    ASSERT_EQ(p.samples.size(), 21u);
    EXPECT_EQ(p.samples.back().t_ms, 10000u);
    EXPECT_EQ(fake.clock.total_slept_ms(), 10200u);  // no sleep after the flag was seen
    // Each load thread was waited for while the run still read as running.
    EXPECT_EQ(threads.states_at_wait, std::vector<CoolingState>(4, CoolingState::Running));
    expect_all_cleaned_up();
}

// With the flag already set, the sampler creates no load thread and records no tick.
TEST_F(Sampler, AStopSetBeforeTheFirstTickEndsWithoutSamplesOrLoad) {
    run->stop.store(true);
    const CoolingProgress p = go();
    EXPECT_EQ(p.state, CoolingState::Cancelled);
    EXPECT_TRUE(p.samples.empty());
    EXPECT_TRUE(fake.threads.creation_stack_sizes().empty());
    expect_all_cleaned_up();
}

// Creation attempts 0 and 2 fail. The survivors keep their slot index in their names instead of
// being renumbered.
TEST_F(Sampler, LoadThreadsThatCannotBeCreatedAreSkipped) {
    fake.threads.failing_creations = {0, 2};
    CoolingProgress p = go();
    EXPECT_EQ(p.state, CoolingState::Done);
    EXPECT_EQ(fake.threads.threads_started(), 2u);
    EXPECT_EQ(sorted_names(fake), (std::vector<std::u16string>{u"cooling-load-1", u"cooling-load-3"}));
    expect_all_cleaned_up();

    // With none at all the test still runs its time and counts as loaded.
    FakePlatform none;
    none.threads.failing_creations = {0, 1, 2, 3};
    run = std::make_shared<CoolingRun>(4);
    p = go(none.platform());
    EXPECT_EQ(p.state, CoolingState::Done);
    EXPECT_EQ(p.samples.size(), 67u);
    // Load is marked by time alone, so the last sample reads as loaded even though no thread ran.
    EXPECT_TRUE(p.samples.back().load);
    EXPECT_EQ(none.threads.threads_started(), 0u);
}

TEST_F(Sampler, LateTicksRunAtOnceAndNoneIsSkipped) {
    // The tick due at 2000 ms takes 1.3 s: the two ticks due meanwhile follow at once.
    HookedPerf perf(fake.perf, [this](std::size_t collection) {
        if (collection == 5) fake.clock.advance_ms(1300);
    });
    const CoolingProgress p = go(platform_with(fake, {.perf = &perf}));
    ASSERT_EQ(p.samples.size(), 67u);
    const auto t = times(p);
    // Samples keep the time their tick started: the slow tick still reads 2,000, not 3,300.
    EXPECT_EQ(std::vector<std::uint64_t>(t.begin() + 3, t.begin() + 9),
              (std::vector<std::uint64_t>{1500, 2000, 3300, 3300, 3500, 4000}));
    EXPECT_EQ(t.back(), 33000u);
    EXPECT_TRUE(p.samples[5].load);
    EXPECT_EQ(p.state, CoolingState::Done);
}

TEST_F(Sampler, AFailureInsideEndsInErrorAfterJoiningAndClosingEverything) {
    fake.perf.set_counter(kProcessorTimeCounterPath, reads(50));
    // Collection 10 is the tick due at 4,500 ms. Ticks 0 to 4,000 ms completed first, which gives
    // the 9 samples expected below.
    HookedPerf perf(fake.perf, [](std::size_t collection) {
        if (collection == 10) throw std::runtime_error("counter library failed");
    });
    WatchedThreads threads(fake.threads, *run);
    const CoolingProgress p = go(platform_with(fake, {.perf = &perf, .threads = &threads}));
    EXPECT_EQ(p.state, CoolingState::Error);
    EXPECT_EQ(p.samples.size(), 9u);
    // Even on failure the load threads are joined before the run is marked as an error.
    EXPECT_EQ(threads.states_at_wait, std::vector<CoolingState>(4, CoolingState::Running));
    expect_all_cleaned_up();
}

TEST_F(Sampler, AFailingLoadThreadEndsAloneAndTheTestGoesOn) {
    WatchedThreads threads(fake.threads, *run);
    // The first load thread to set its priority throws. The test expects the other three to keep
    // loading and the run to finish as done.
    threads.fail_first_priority = true;
    const CoolingProgress p = go(platform_with(fake, {.threads = &threads}));
    EXPECT_EQ(p.state, CoolingState::Done);
    EXPECT_EQ(fake.threads.threads_started(), 4u);
    EXPECT_EQ(fake.threads.priority_calls().size(), 3u);
    expect_all_cleaned_up();
}

TEST_F(Sampler, AProgressLockLeftPoisonedGetsNoSamplesAndEndsInError) {
    // The guard is still held when the exception unwinds out of this block. That leaves the
    // progress lock in the state the test name calls poisoned before the sampler starts.
    try {
        auto guard = run->progress.lock();
        throw 1;
    } catch (int) {
    }
    // Two threads with 500 ms idle and 1,000 ms load. The sampler must still clean up without
    // writing a single sample.
    const CoolingProgress p = go(fake.platform(), 2, 500ms, 1000ms);
    EXPECT_EQ(p.state, CoolingState::Error);
    EXPECT_TRUE(p.samples.empty());
    expect_all_cleaned_up();
}

// ---- what a tick reads ----------------------------------------------------------------------

struct Row {
    // The row's label, shown in the trace when a check fails.
    const char* name;
    // Sets up the fresh fake for this row before the sampler runs.
    std::function<void(FakePlatform&)> script;
    // The expected value on every tick, with none meaning the field must be absent. `base` is the
    // run's base clock rather than a per-tick value.
    std::optional<double> performance, mhz, busy, temp, power, base;
};

constexpr auto kNone = std::nullopt;
const char* kMhzKey = kProcessorKey;

void mhz_dword(FakePlatform& f, std::uint32_t mhz) {
    f.registry.set_dword(win::kHkeyLocalMachine, kMhzKey, "~MHz", mhz);
}

// Expected clock values are performance percent times base clock. For example, 150 % of 2,100 MHz
// gives 3,150 and 80 % of 2,400 gives 1,920. High-precision zones are tenths of a kelvin, so 3,182
// gives 318.2 − 273.15 = 45.05 °C. Battery rates are negative milliwatts while discharging and
// show as positive watts.
const std::vector<Row>& counter_rows() {
    // Built once and kept for the test binary's life, so the returned reference stays valid.
    static const std::vector<Row> rows = {
        {"nothing answers", [](FakePlatform&) {}, kNone, kNone, kNone, kNone, kNone, kNone},
        {"registry clock and performance",
         [](FakePlatform& f) {
             mhz_dword(f, 2100);
             f.perf.set_counter(kPerformanceCounterPath, reads(150));
             f.perf.set_counter(kProcessorTimeCounterPath, reads(97.5));
         },
         150, 3150, 97.5, kNone, kNone, 2100},
        {"the frequency counter when the registry has no clock",
         [](FakePlatform& f) {
             f.perf.set_counter(kPerformanceCounterPath, reads(80));
             f.perf.set_counter(kFrequencyCounterPath, reads(2400));
         },
         80, 1920, kNone, kNone, kNone, 2400},
        {"binary registry clock of 4 bytes",
         [](FakePlatform& f) {
             f.registry.set_value(win::kHkeyLocalMachine, kMhzKey, "~MHz", win::kRegBinary, le32({1800}));
             f.perf.set_counter(kPerformanceCounterPath, reads(100));
         },
         100, 1800, kNone, kNone, kNone, 1800},
        {"binary registry clock of 3 bytes falls back to the counter",
         [](FakePlatform& f) {
             f.registry.set_value(win::kHkeyLocalMachine, kMhzKey, "~MHz", win::kRegBinary, {0x08, 0x07, 0x00});
             f.perf.set_counter(kPerformanceCounterPath, reads(100));
             f.perf.set_counter(kFrequencyCounterPath, reads(2600));
         },
         100, 2600, kNone, kNone, kNone, 2600},
        {"an implausible registry clock is not replaced by the counter",
         [](FakePlatform& f) {
             // A clock of 50 is rejected. The frequency counter is then not used, so both the base
             // and the per-tick clock stay absent.
             mhz_dword(f, 50);
             f.perf.set_counter(kPerformanceCounterPath, reads(100));
             f.perf.set_counter(kFrequencyCounterPath, reads(2600));
         },
         100, kNone, kNone, kNone, kNone, kNone},
        {"performance 0",
         [](FakePlatform& f) {
             mhz_dword(f, 2100);
             f.perf.set_counter(kPerformanceCounterPath, reads(0));
         },
         kNone, kNone, kNone, kNone, kNone, 2100},
        {"performance 1000", [](FakePlatform& f) { f.perf.set_counter(kPerformanceCounterPath, reads(1000)); }, kNone,
         kNone, kNone, kNone, kNone, kNone},
        {"performance not a number",
         [](FakePlatform& f) {
             f.perf.set_counter(kPerformanceCounterPath, reads(std::numeric_limits<double>::quiet_NaN()));
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"performance read fails",
         [](FakePlatform& f) { f.perf.set_counter(kPerformanceCounterPath, reads(120, win::kPdhInvalidData)); }, kNone,
         kNone, kNone, kNone, kNone, kNone},
        {"performance with invalid status",
         [](FakePlatform& f) {
             f.perf.set_counter(kPerformanceCounterPath, reads(120, 0, win::kPdhCstatusInvalidData));
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"performance cannot be added, busy still read",
         [](FakePlatform& f) {
             mhz_dword(f, 2100);
             f.perf.set_counter(kPerformanceCounterPath, not_added());
             f.perf.set_counter(kProcessorTimeCounterPath, reads(64));
         },
         kNone, kNone, 64, kNone, kNone, 2100},
        {"busy above 100 is clamped",
         [](FakePlatform& f) { f.perf.set_counter(kProcessorTimeCounterPath, reads(104)); }, kNone, kNone, 100, kNone,
         kNone, kNone},
        {"busy below 0 is clamped", [](FakePlatform& f) { f.perf.set_counter(kProcessorTimeCounterPath, reads(-3)); },
         kNone, kNone, 0, kNone, kNone, kNone},
        {"no query at all",
         [](FakePlatform& f) {
             mhz_dword(f, 2100);
             // When the query cannot be opened, every counter-based value is lost. The registry
             // clock still gives the base.
             f.perf.open_status = win::kPdhInvalidArgument;
             f.perf.set_counter(kPerformanceCounterPath, reads(100));
             f.perf.set_counter(kProcessorTimeCounterPath, reads(50));
             f.perf.set_counter(kHighPrecisionTemperaturePath, zones({{"TZ0", 0, 3182}}));
         },
         kNone, kNone, kNone, kNone, kNone, 2100},
        {"collections fail",
         [](FakePlatform& f) {
             // Every collection fails, so none of the counters give values. With no registry clock
             // there is no base either.
             f.perf.collect_status = win::kPdhNoData;
             f.perf.set_counter(kPerformanceCounterPath, reads(100));
             f.perf.set_counter(kProcessorTimeCounterPath, reads(50));
             f.perf.set_counter(kHighPrecisionTemperaturePath, zones({{"TZ0", 0, 3182}}));
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"high-precision zone 3182",
         [](FakePlatform& f) {
             f.perf.set_counter(kHighPrecisionTemperaturePath, zones({{"TZ0", 0, 3182}}));
         },
         kNone, kNone, kNone, 45.05, kNone, kNone},
        {"a zone reading 0 is ignored",
         [](FakePlatform& f) {
             f.perf.set_counter(kHighPrecisionTemperaturePath, zones({{"TZ0", 0, 0}, {"TZ1", 0, 3182}, {"TZ2", 0, 0}}));
         },
         kNone, kNone, kNone, 45.05, kNone, kNone},
        {"the hottest zone with valid data counts",
         [](FakePlatform& f) {
             // TZ1 is hottest but has invalid data, so it is skipped. TZ2 has counter status 1 and
             // still counts: 3,332 tenths gives 60.05 °C.
             f.perf.set_counter(
                 kHighPrecisionTemperaturePath,
                 zones({{"TZ0", 0, 3232}, {"TZ1", win::kPdhCstatusInvalidData, 3632}, {"TZ2", 1, 3332}}));
         },
         kNone, kNone, kNone, 60.05, kNone, kNone},
        {"plain zones in kelvin when high precision is missing",
         [](FakePlatform& f) {
             f.perf.set_counter(kHighPrecisionTemperaturePath, not_added());
             // Plain zones are whole kelvin: 331.15 − 273.15 gives 58 °C.
             f.perf.set_counter(kTemperaturePath, zones({{"TZ0", 0, 331.15}}));
         },
         kNone, kNone, kNone, 58, kNone, kNone},
        {"a zone above 125 °C is ignored",
         [](FakePlatform& f) {
             // 400 K is 126.85 °C, above the 125 °C limit, so no temperature is reported.
             f.perf.set_counter(kTemperaturePath, zones({{"TZ0", 0, 400}}));
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"one battery discharging at 12,000 mW",
         [](FakePlatform& f) { add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -12000); },
         kNone, kNone, kNone, kNone, 12.0, kNone},
        {"two batteries at 8,000 and 6,000 mW",
         [](FakePlatform& f) {
             // Discharge rates add up: 8,000 + 6,000 mW gives 14 W.
             add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -8000);
             add_battery(f, "\\\\?\\battery#1", kSystemBattery, win::kBatteryDischarging, -6000);
         },
         kNone, kNone, kNone, kNone, 14.0, kNone},
        {"on mains power",
         [](FakePlatform& f) {
             add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryPowerOnLine | win::kBatteryCharging, 9000);
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"a rate of 500,000 mW or an unknown rate is ignored",
         [](FakePlatform& f) {
             // The 500,000 mW rate is too large, the unknown-rate marker is not a rate, and 0 mW
             // shows no discharge. None of the three gives power.
             add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -500000);
             add_battery(f, "\\\\?\\battery#1", kSystemBattery, win::kBatteryDischarging,
                         static_cast<std::int32_t>(win::kBatteryUnknownRate));
             add_battery(f, "\\\\?\\battery#2", kSystemBattery, win::kBatteryDischarging, 0);
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
        {"batteries that are not watched",
         [](FakePlatform& f) {
             add_battery(f, "\\\\?\\battery#0", 0, win::kBatteryDischarging, -5000);  // not a system battery
             // This battery reports relative capacity, and the expected result shows it is left
             // out even though it is a system battery.
             add_battery(f, "\\\\?\\battery#1", kSystemBattery | win::kBatteryCapacityRelative,
                         win::kBatteryDischarging, -5000);
             add_battery(f, "\\\\?\\battery#2", kSystemBattery, win::kBatteryDischarging, -5000, 0);  // empty slot
             f.setup.add_interface(win::kGuidDevclassBattery, "\\\\?\\battery#3");  // cannot be opened
             add_battery(f, "\\\\?\\battery#4", kSystemBattery, win::kBatteryDischarging, -7000);
             // Answers only the tag query, so reading its information fails and the battery is
             // skipped. Only battery #4 adds its 7 W.
             f.files.add_device("\\\\?\\battery#5").reply(win::kIoctlBatteryQueryTag, le32({3}));  // no information
         },
         kNone, kNone, kNone, kNone, 7.0, kNone},
        {"a failed status query skips that battery",
         [](FakePlatform& f) {
             add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -9000);
             // The status query on battery #0 fails while battery #1 still counts. Power is
             // therefore 4.5 W, not 13.5 W.
             f.files.add_device("\\\\?\\battery#0").fail(win::kIoctlBatteryQueryStatus, win::kErrorGenFailure);
             add_battery(f, "\\\\?\\battery#1", kSystemBattery, win::kBatteryDischarging, -4500);
         },
         kNone, kNone, kNone, kNone, 4.5, kNone},
        {"no battery device list",
         [](FakePlatform& f) {
             add_battery(f, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -9000);
             // With the battery list unavailable, the battery that is set up is never found.
             f.setup.fail_class(win::kGuidDevclassBattery, win::kErrorAccessDenied);
         },
         kNone, kNone, kNone, kNone, kNone, kNone},
    };
    return rows;
}

void expect_value(const std::optional<double>& actual, const std::optional<double>& expected, const char* what) {
    // Gtest streams the failure message only when the expectation fails. `*actual` is therefore
    // read only when `actual` holds a value.
    if (!expected) {
        EXPECT_FALSE(actual) << what << " = " << *actual;
    } else {
        // Ends only this helper on failure, so the caller's loop goes on to the next field.
        ASSERT_TRUE(actual) << what;
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

// Each row uses its own fake and a one-thread run. 500 ms idle plus 500 ms load gives ticks at 0,
// 500 and 1,000 ms. Every tick must match, so a value read once must hold on later ticks.
TEST_F(Sampler, EveryTickReadsItsCountersBatteriesAndClock) {
    for (const Row& row : counter_rows()) {
        SCOPED_TRACE(row.name);
        FakePlatform f;
        row.script(f);
        run = std::make_shared<CoolingRun>(1);
        const CoolingProgress p = go(f.platform(), 1, 500ms, 500ms);
        ASSERT_EQ(p.samples.size(), 3u);
        for (const CoolingSample& s : p.samples) {
            expect_value(s.performance_pct, row.performance, "performancePct");
            expect_value(s.mhz, row.mhz, "mhz");
            expect_value(s.busy_pct, row.busy, "busyPct");
            expect_value(s.temp_c, row.temp, "tempC");
            expect_value(s.power_w, row.power, "powerW");
        }
        expect_value(p.base_mhz, row.base, "baseMhz");
        // Checked per row, so a leak is tied to the setup that caused it.
        EXPECT_EQ(f.open_handles(), "");
    }
}

TEST_F(Sampler, BatteriesAreOpenedForReadAndWriteWithSharingAndAskedWithTheirTag) {
    // Tag 0x2A lets the check below tell the device's tag apart from zeros in the inputs.
    add_battery(fake, "\\\\?\\battery#0", kSystemBattery, win::kBatteryDischarging, -12000, 0x2A);
    (void)go(fake.platform(), 1, 0ms, 500ms);
    const auto opens = fake.files.opens();
    // One open for two ticks shows the battery stays open across ticks instead of being reopened
    // each time.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].access, win::kGenericRead | win::kGenericWrite);
    EXPECT_EQ(opens[0].share, win::kFileShareRead | win::kFileShareWrite);
    EXPECT_EQ(opens[0].disposition, win::kOpenExisting);
    EXPECT_EQ(opens[0].flags, win::kFileAttributeNormal);
    std::vector<std::vector<std::uint8_t>> status_inputs;
    for (const auto& io : fake.files.ioctls()) {
        if (io.code == win::kIoctlBatteryQueryTag) {
            // The tag query sends a zero wait time.
            EXPECT_EQ(io.input, le32({0}));
        }
        if (io.code == win::kIoctlBatteryQueryInformation) {
            // The information query sends the tag followed by two zero words.
            EXPECT_EQ(io.input, le32({0x2A, 0, 0}));
        }
        if (io.code == win::kIoctlBatteryQueryStatus) status_inputs.push_back(io.input);
    }
    // Each status query sends the tag followed by four zero words.
    EXPECT_EQ(status_inputs, std::vector<std::vector<std::uint8_t>>(2, le32({0x2A, 0, 0, 0, 0})));
    EXPECT_EQ(fake.open_handles(), "");
}

TEST_F(Sampler, PowerStatusKeepsItsLastKnownValues) {
    ScriptedPower power;
    // Answers go to ticks at 0, 500, 1,000 and 1,500 ms: unknown line with saver off, offline with
    // saver on, a failed call, then unknown with saver off.
    power.answers = {power_status(win::kAcLineUnknown), power_status(win::kAcLineOffline, 1), std::nullopt,
                     power_status(win::kAcLineUnknown, 0)};
    std::vector<std::pair<std::optional<bool>, std::optional<bool>>> seen;
    // A snapshot taken after the sleep that reaches a tick time still shows the previous tick's
    // values. The three snapshots thus trace ticks 0, 500 and 1,000 ms. The modulo filter skips
    // sleeps that end between ticks.
    HookedClock clock(fake.clock, [&](std::uint64_t elapsed_ms) {
        if (elapsed_ms % 500 == 0) {
            const CoolingProgress p = snapshot_cooling_progress(*run);
            seen.emplace_back(p.on_ac, p.saver);
        }
    });
    const CoolingProgress p = go(platform_with(fake, {.clock = &clock, .power = &power}), 1, 0ms, 1500ms);
    using Flags = std::pair<std::optional<bool>, std::optional<bool>>;
    // 255 leaves on-AC unknown; a failed call changes nothing; 255 again keeps the last known
    // value while the saver flag turns off.
    EXPECT_EQ(seen, (std::vector<Flags>{{std::nullopt, false}, {false, true}, {false, true}}));
    // The last tick's unknown line keeps the known offline value, while its saver flag of 0 does
    // turn the saver off.
    EXPECT_EQ(p.on_ac, false);
    EXPECT_EQ(p.saver, false);
}

TEST(LoadWorker, EndsAtItsDeadlineOrOnItsStopFlag) {
    FakePlatform f;
    std::atomic<bool> stop{false};
    // The deadlines below are absolute monotonic nanoseconds measured from this reading.
    const std::uint64_t now = f.clock.monotonic_ns();
    // A deadline already reached: no batch at all.
    run_load_worker(f.threads, f.clock, stop, now);

    // A real thread, because the worker runs until the fake clock passes its deadline. Advancing
    // the clock 1,000 ms from this thread lets it end.
    std::thread worker([&] { run_load_worker(f.threads, f.clock, stop, now + 1'000'000'000); });
    f.clock.advance_ms(1000);
    worker.join();  // ends on its own, the stop flag never set

    stop.store(true);
    // With a deadline 60 s away, only the stop flag can end this call. The test would hang if the
    // flag were not checked.
    run_load_worker(f.threads, f.clock, stop, now + 60'000'000'000);
    // One priority call per worker run, including the one whose deadline had already passed. Each
    // run therefore sets its priority before checking the deadline.
    EXPECT_EQ(f.threads.priority_calls().size(), 3u);
}

TEST(CoolingReadings, ZoneRecordsThatDoNotFitTheBufferGiveNoTemperature) {
    // A buffer sized for exactly one formatted item, with the value placed at the item's value
    // offset.
    std::vector<std::uint8_t> one(win::kPdhFmtCounterValueItemSize, 0);
    const double tenths = 3182;
    std::memcpy(one.data() + win::kPdhItemValueOffset, &tenths, 8);
    EXPECT_NEAR(*hottest_zone_celsius(one, 1, TemperatureCounter::HighPrecision), 45.05, 1e-9);
    // A count of 2 needs twice this buffer, so the records do not fit and no temperature is given.
    EXPECT_FALSE(hottest_zone_celsius(one, 2, TemperatureCounter::HighPrecision));
    // With no temperature counter chosen, no temperature is reported even from valid data.
    EXPECT_FALSE(hottest_zone_celsius(one, 1, TemperatureCounter::None));
}

TEST(CoolingRun, StartsRunningAndASnapshotCopiesAPoisonedProgress) {
    // A new run starts in the running state with the 3,000 ms idle and 33,000 ms total the sampler
    // works to. It keeps the thread count it was given and has no base clock, power line or saver
    // values yet.
    CoolingRun run(8);
    CoolingProgress p = snapshot_cooling_progress(run);
    EXPECT_EQ(p.state, CoolingState::Running);
    EXPECT_EQ(p.elapsed_ms, 0u);
    EXPECT_EQ(p.idle_ms, 3000u);
    EXPECT_EQ(p.total_ms, 33000u);
    EXPECT_EQ(p.threads, 8u);
    EXPECT_FALSE(p.base_mhz || p.on_ac || p.saver);
    EXPECT_FALSE(run.stop.load());
    try {
        auto guard = run.progress.lock();
        // The sample is written before the exception leaves the lock held. The snapshot below
        // shows such a write survives and is still copied.
        guard->samples.push_back(CoolingSample{.t_ms = 500});
        throw 1;
    } catch (int) {
    }
    p = snapshot_cooling_progress(run);
    ASSERT_EQ(p.samples.size(), 1u);
    EXPECT_EQ(p.samples[0].t_ms, 500u);
    EXPECT_EQ(cooling_state_text(CoolingState::Cancelled), "cancelled");
    EXPECT_EQ(cooling_state_text(CoolingState::Error), "error");
}

}  // namespace
}  // namespace zorvan::scanner
