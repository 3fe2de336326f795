// The cooling commands as the page calls them, with the real sampler on its own detached thread
// over the fake platform. A gated clock holds the sampler at a chosen moment of the test, so
// the page's view of a running test can be read before the test moves on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "app/command_call.hpp"
#include "app/commands/command_registry.hpp"
#include "app/commands/cooling_commands.hpp"
#include "app/state/app_state.hpp"
#include "base/json_reader.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/cooling/sampler_sources.hpp"

namespace zorvan::testing {
namespace {

using scanner::CoolingState;

// A clock whose readings at or past the gate wait until the test lets them pass.
class GatedClock final : public win::Clock {
public:
    explicit GatedClock(win::fake::FakeClock& clock) : clock_(clock), origin_(clock.monotonic_ns()) {}

    // Readings from `ms` after the clock's origin on wait; none lets every reading pass.
    void set_gate(std::optional<std::uint64_t> ms) {
        std::lock_guard lock(mutex_);
        gate_ = ms ? std::optional<std::uint64_t>(origin_ + *ms * 1'000'000) : std::nullopt;
        held_ = false;
        cv_.notify_all();
    }
    // Waits until a reading is held at the gate, for as long as a slow, busy machine needs (60 s).
    bool wait_held() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [this] { return held_; });
    }

    std::int64_t unix_time_ms() override { return clock_.unix_time_ms(); }
    std::uint64_t monotonic_ns() override {
        const std::uint64_t now = clock_.monotonic_ns();
        std::unique_lock lock(mutex_);
        while (gate_ && now >= *gate_) {
            held_ = true;
            cv_.notify_all();
            cv_.wait(lock);
        }
        return now;
    }
    void sleep_ms(std::uint32_t ms) override { clock_.sleep_ms(ms); }

private:
    win::fake::FakeClock& clock_;
    const std::uint64_t origin_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<std::uint64_t> gate_;
    bool held_ = false;
};

class CoolingCommands : public ::testing::Test {
protected:
    win::fake::FakePlatform fake;
    GatedClock clock{fake.clock};
    win::Platform platform{fake.registry,   fake.setup,     fake.token,   fake.environment, clock,
                           fake.user_proxy, fake.processes, fake.folders, fake.firmware,    fake.memory,
                           fake.processor,  fake.power,     fake.random,  fake.files,       fake.display,
                           fake.perf,       fake.threads,   fake.pipes};
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>(fake.clock);
    std::shared_ptr<app::AppHandle> handle = std::make_shared<app::AppHandle>(platform, state);
    app::Dispatcher dispatcher{app::build_command_table(), handle};

    void SetUp() override { fake.processor.info.number_of_processors = 4; }
    void TearDown() override {
        // Let every sampler run out before the fakes go.
        clock.set_gate(std::nullopt);
        for (auto& run : runs_) wait_ended(*run);
        // The samplers are detached: wait until their threads are gone too, as they use the clock.
        wait_threads_gone();
    }

    // True once no sampler thread runs, waiting as long as a slow, busy machine needs: a run's
    // state says it ended a little before its thread has returned.
    bool wait_threads_gone() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fake.threads.threads_running() != 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Reply call(const std::string& name) { return call_command(dispatcher, name); }

    nlohmann::json progress() {
        const Reply r = call("cooling_progress");
        EXPECT_TRUE(r.ok) << r.json;
        auto v = base::parse_json_value(r.json);
        EXPECT_TRUE(v.ok()) << r.json;
        return v.ok() ? v.value() : nlohmann::json();
    }

    // The run in the state now, kept so the test can wait for it to end.
    std::shared_ptr<scanner::CoolingRun> current_run() {
        auto run = *state->cooling_test.lock();
        if (run) runs_.push_back(run);
        return run;
    }

    // The run's state once it no longer runs, or after as long as a slow, busy machine needs.
    static CoolingState wait_ended(scanner::CoolingRun& run) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const CoolingState s = scanner::snapshot_cooling_progress(run).state;
            if (s != CoolingState::Running || std::chrono::steady_clock::now() > until) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> log_lines() {
        std::vector<std::string> out;
        const std::string text = *state->log.lock();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            out.push_back(line.substr(line.find("] ") + 2));
            start = end + 1;
        }
        return out;
    }

private:
    std::vector<std::shared_ptr<scanner::CoolingRun>> runs_;
};

TEST_F(CoolingCommands, WithoutARunProgressAndStopAnswerNull) {
    EXPECT_EQ(call("cooling_progress").json, "null");
    const Reply stop = call("cooling_stop");
    EXPECT_TRUE(stop.ok);
    EXPECT_EQ(stop.json, "null");
    EXPECT_EQ(call("cooling_progress").json, "null");
}

TEST_F(CoolingCommands, AStartedRunIsAnsweredFromItsFirstStateToItsEnd) {
    fake.registry.set_dword(win::kHkeyLocalMachine, scanner::kProcessorKey, "~MHz", 2100);
    win::fake::FakeCounter performance;
    performance.readings = {{0, win::kPdhCstatusValidData, 150}};
    fake.perf.set_counter(scanner::kPerformanceCounterPath, performance);

    clock.set_gate(0);  // the sampler waits at its start time
    const Reply started = call("cooling_start");
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.json, "null");
    ASSERT_TRUE(clock.wait_held());
    EXPECT_EQ(call("cooling_progress").json,
              R"({"state":"running","elapsedMs":0,"idleMs":3000,"totalMs":33000,"threads":4,)"
              R"("baseMhz":null,"onAc":null,"saver":null,"samples":[]})");

    clock.set_gate(std::nullopt);
    ASSERT_EQ(wait_ended(*current_run()), CoolingState::Done);
    const nlohmann::json p = progress();
    EXPECT_EQ(p["state"], "done");
    EXPECT_EQ(p["elapsedMs"], 33000);
    EXPECT_EQ(p["baseMhz"], 2100.0);
    EXPECT_EQ(p["onAc"], true);
    EXPECT_EQ(p["saver"], false);
    ASSERT_EQ(p["samples"].size(), 67u);
    EXPECT_EQ(
        base::write_value(p["samples"][6]),
        R"({"busyPct":null,"load":true,"mhz":3150.0,"performancePct":150.0,"powerW":null,"tMs":3000,"tempC":null})");
    const std::string text = call("cooling_progress").json;
    EXPECT_NE(
        text.find(
            R"({"tMs":0,"load":false,"performancePct":150.0,"mhz":3150.0,"busyPct":null,"tempC":null,"powerW":null})"),
        std::string::npos)
        << text;
    EXPECT_EQ(log_lines(), std::vector<std::string>{"cooling test started"});
    // The sampler ran on its own thread of 2 MiB, named, and let go of its handle.
    EXPECT_EQ(fake.threads.creation_stack_sizes().front(), 2u * 1024 * 1024);
    EXPECT_EQ(fake.threads.descriptions().front(), u"cooling-sampler");
}

TEST_F(CoolingCommands, StopMidRunEndsCancelledWithTheSamplesSoFar) {
    // The gate stands before the start: a sampler left alone could otherwise finish the whole
    // run before the test sets it.
    clock.set_gate(10200);
    ASSERT_TRUE(call("cooling_start").ok);
    auto run = current_run();
    ASSERT_TRUE(clock.wait_held());
    nlohmann::json p = progress();
    EXPECT_EQ(p["state"], "running");
    EXPECT_EQ(p["elapsedMs"], 10000);
    EXPECT_EQ(p["samples"].size(), 21u);

    EXPECT_EQ(call("cooling_stop").json, "null");
    EXPECT_TRUE(run->stop.load());
    clock.set_gate(std::nullopt);
    ASSERT_EQ(wait_ended(*run), CoolingState::Cancelled);
    p = progress();
    EXPECT_EQ(p["state"], "cancelled");
    EXPECT_EQ(p["samples"].size(), 21u);
    EXPECT_TRUE(wait_threads_gone()) << "the stopped sampler's thread still runs";
}

TEST_F(CoolingCommands, ANewStartCancelsTheRunningOneAndAnswersTheNewRun) {
    clock.set_gate(5000);
    ASSERT_TRUE(call("cooling_start").ok);
    auto old_run = current_run();
    ASSERT_TRUE(clock.wait_held());

    ASSERT_TRUE(call("cooling_start").ok);
    auto new_run = current_run();
    ASSERT_NE(old_run, new_run);
    EXPECT_TRUE(old_run->stop.load());
    EXPECT_FALSE(new_run->stop.load());
    const nlohmann::json p = progress();
    EXPECT_EQ(p["state"], "running");
    EXPECT_EQ(p["samples"].size(), 0u);

    clock.set_gate(std::nullopt);
    EXPECT_EQ(wait_ended(*old_run), CoolingState::Cancelled);
    EXPECT_EQ(wait_ended(*new_run), CoolingState::Done);
    EXPECT_EQ(progress()["state"], "done");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"cooling test started", "cooling test started"}));
}

// The host loads the page again after its process ended: the run the ended page started stops
// as cooling_stop stops it; a run already ended, or none, is left alone and logs nothing.
TEST_F(CoolingCommands, TheEndedPagesRunStopsWhenThePageIsLoadedAgain) {
    app::stop_cooling_test_of_ended_page(*state);
    EXPECT_EQ(call("cooling_progress").json, "null");

    clock.set_gate(10200);
    ASSERT_TRUE(call("cooling_start").ok);
    auto run = current_run();
    ASSERT_TRUE(clock.wait_held());
    app::stop_cooling_test_of_ended_page(*state);
    EXPECT_TRUE(run->stop.load());
    clock.set_gate(std::nullopt);
    ASSERT_EQ(wait_ended(*run), CoolingState::Cancelled);
    EXPECT_EQ(progress()["samples"].size(), 21u);

    app::stop_cooling_test_of_ended_page(*state);
    EXPECT_EQ(progress()["state"], "cancelled");
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"cooling test started", "cooling test stopped: the page was loaded again"}));
}

TEST_F(CoolingCommands, ASamplerThatCannotStartLeavesTheRunInError) {
    fake.threads.failing_creations = {0};
    const Reply r = call("cooling_start");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "null");
    const nlohmann::json p = progress();
    EXPECT_EQ(p["state"], "error");
    EXPECT_EQ(p["samples"].size(), 0u);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"cooling test started"});
    EXPECT_EQ(fake.threads.threads_started(), 0u);
}

TEST_F(CoolingCommands, TheLoadThreadCountIsTheProcessorCountFromOneTo256) {
    for (const auto& [reported, threads] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {300, 256}, {8, 8}}) {
        fake.processor.info.number_of_processors = reported;
        EXPECT_EQ(app::cooling_thread_count(platform), threads) << reported;
    }
}

TEST_F(CoolingCommands, APoisonedRunFieldFailsEachCommandWithTheText) {
    try {
        auto guard = state->cooling_test.lock();
        throw 1;
    } catch (int) {
    }
    for (const char* name : {"cooling_start", "cooling_progress", "cooling_stop"}) {
        const Reply r = call(name);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.json, "\"poisoned lock: another task failed inside\"") << name;
    }
    EXPECT_EQ(fake.threads.creation_stack_sizes().size(), 0u);
    EXPECT_TRUE(log_lines().empty());
}

TEST(CoolingProgressJson, KeysInAnswerOrderAndValuesThatAreNotFiniteAsNull) {
    scanner::CoolingProgress p;
    p.state = CoolingState::Cancelled;
    p.elapsed_ms = 10000;
    p.threads = 12;
    p.base_mhz = std::numeric_limits<double>::infinity();
    p.on_ac = false;
    p.saver = true;
    p.samples.push_back(
        {.t_ms = 500, .load = false, .busy_pct = 3.25, .temp_c = std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(app::write_cooling_progress(p),
              R"({"state":"cancelled","elapsedMs":10000,"idleMs":3000,"totalMs":33000,"threads":12,"baseMhz":null,)"
              R"("onAc":false,"saver":true,"samples":[{"tMs":500,"load":false,"performancePct":null,"mhz":null,)"
              R"("busyPct":3.25,"tempC":null,"powerW":null}]})");
}

}  // namespace
}  // namespace zorvan::testing
