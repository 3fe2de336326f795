#include "scanner/cooling/sampler.hpp"

#include <algorithm>

#include "scanner/cooling/load_pool.hpp"
#include "scanner/cooling/sampler_sources.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::uint64_t ns(std::chrono::milliseconds ms) { return static_cast<std::uint64_t>(ms.count()) * 1'000'000; }

// Appends the tick's sample and what the progress keeps of it. A poisoned lock is left alone.
void record_tick(CoolingRun& run, const CoolingSample& sample, const TickReadings& r) {
    auto progress = run.progress.lock();
    if (progress.poisoned()) return;
    progress->elapsed_ms = sample.t_ms;
    if (r.base_mhz) progress->base_mhz = r.base_mhz;
    if (r.on_ac) progress->on_ac = r.on_ac;
    if (r.saver) progress->saver = r.saver;
    progress->samples.push_back(sample);
}

// Sleeps in slices of at most 50 ms until the clock reaches due, or the stop flag is seen.
void sleep_until(win::Clock& clock, const CoolingRun& run, std::uint64_t due_ns) {
    for (;;) {
        const std::uint64_t now = clock.monotonic_ns();
        if (now >= due_ns || run.stop.load()) return;
        const std::uint64_t left_ms = (due_ns - now + 999'999) / 1'000'000;  // never a busy 0 ms sleep
        clock.sleep_ms(static_cast<std::uint32_t>(std::min<std::uint64_t>(left_ms, kCoolingSleepSlice.count())));
    }
}

// The ticks from the start time to the end of the test.
void run_ticks(win::Platform& platform, std::uint32_t threads, CoolingRun& run, SamplerSources& sources, LoadPool& pool,
               std::uint64_t idle_ns, std::uint64_t load_ns) {
    win::Clock& clock = platform.clock;
    const std::uint64_t start = clock.monotonic_ns();
    std::uint64_t due = start;  // tick k is due at start + k * 500 ms
    for (;;) {
        const std::uint64_t now = clock.monotonic_ns();
        const std::uint64_t elapsed = now >= start ? now - start : 0;
        if (run.stop.load()) return;
        if (!pool.started() && elapsed >= idle_ns) pool.start(threads, now + load_ns + ns(kLoadDeadlineGrace));

        const TickReadings r = sources.read_tick();
        CoolingSample sample;
        sample.t_ms = elapsed / 1'000'000;
        sample.load = pool.started();
        sample.performance_pct = r.performance_pct;
        if (r.performance_pct && r.base_mhz) sample.mhz = *r.performance_pct * *r.base_mhz / 100.0;
        sample.busy_pct = r.busy_pct;
        sample.temp_c = r.temp_c;
        sample.power_w = r.power_w;
        record_tick(run, sample, r);

        if (elapsed >= idle_ns + load_ns) return;
        // Anchored to the schedule, not to now: a late tick is followed at once by the next one.
        due += ns(kCoolingTickPeriod);
        sleep_until(clock, run, due);
    }
}

void finish(CoolingRun& run, bool failed) {
    auto progress = run.progress.lock();
    if (failed || progress.poisoned()) {
        progress->state = CoolingState::Error;
    } else {
        progress->state = run.stop.load() ? CoolingState::Cancelled : CoolingState::Done;
    }
}

}  // namespace

void run_cooling_sampler(win::Platform& platform, std::uint32_t threads, std::shared_ptr<CoolingRun> run,
                         std::chrono::milliseconds idle, std::chrono::milliseconds load) {
    bool failed = false;
    try {
        // Declared in this order so that, on any way out, the load threads are joined before
        // the counters and batteries are closed.
        SamplerSources sources(platform);
        LoadPool pool(platform);
        sources.open();
        run_ticks(platform, threads, *run, sources, pool, ns(idle), ns(load));
        pool.stop();
        sources.close();
    } catch (...) {
        // The destructors above have joined the load threads and closed the handles.
        failed = true;
    }
    finish(*run, failed);
}

void sampler_thread_main(win::Platform& platform, std::uint32_t threads, std::shared_ptr<CoolingRun> run,
                         std::chrono::milliseconds idle, std::chrono::milliseconds load) {
    (void)platform.threads.set_thread_description(platform.threads.current_thread(), u"cooling-sampler");
    run_cooling_sampler(platform, threads, std::move(run), idle, load);
}

}  // namespace zorvan::scanner
