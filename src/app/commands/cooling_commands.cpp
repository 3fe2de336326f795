/*
 * Implements the cooling test commands over one locked slot, state.cooling_test, which holds the
 * current run. A start raises the old run's stop flag, puts a fresh run sized to the processor
 * count in its place and hands that run to a detached sampler thread. A progress call copies the
 * run's progress under the lock, and a stop only raises the flag. Each command returns at once,
 * because the sampler thread does the work and ends the run itself.
 */
#include "app/commands/cooling_commands.hpp"

#include <algorithm>

#include "app/commands/command_registry.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "base/record_writer.hpp"
#include "scanner/cooling/sampler.hpp"

namespace zorvan::app {

namespace {

// Upper bound on load threads, whatever processor count the system reports.
constexpr std::uint32_t kMostLoadThreads = 256;
// Runs started by the page use the scanner's idle and load durations.
constexpr CoolingDurations kPageDurations{scanner::kCoolingIdle, scanner::kCoolingLoad};

// The answer of a command that answers nothing, or its plain failure text.
Answer null_or(const base::Result<base::Unit, std::string>& done) {
    // A poisoned lock's text reaches the page through reject_text; success answers JSON null.
    if (!done) return base::make_err(reject_text(done.error()));
    return null_json();
}

}  // namespace

std::uint32_t cooling_thread_count(win::Platform& platform) {
    win::SystemInfo info;
    platform.processor.get_system_info(&info);
    // Example: a reported count of 0 gives 1 thread, 8 gives 8, and 512 gives 256.
    return std::clamp<std::uint32_t>(info.number_of_processors, 1, kMostLoadThreads);
}

base::Result<base::Unit, std::string> start_cooling_test(win::Platform& platform, AppState& state,
                                                         CoolingDurations durations) {
    // A poisoned lock fails here, before any run is stopped or started.
    auto field = lock_state_text(state.cooling_test);
    if (!field) return base::make_err(std::move(field).error());
    auto& current = *field.value();
    // The old run's sampler sees the flag, joins its load threads and ends that run as
    // cancelled on its own; it lives on until the sampler lets go of it.
    if (current) current->stop.store(true);
    // Only the slot's reference is dropped; the old sampler's own shared_ptr keeps that run alive
    // until it finishes.
    current.reset();

    const std::uint32_t threads = cooling_thread_count(platform);
    // The slot and the sampler each hold this run through a shared_ptr, so the run lives until
    // both let go.
    auto run = std::make_shared<scanner::CoolingRun>(threads);
    // The sampler gets platform by reference and its own copy of the run pointer, moved into
    // sampler_thread_main when the thread starts.
    auto body = [&platform, threads, sampler_run = run, durations]() mutable {
        scanner::sampler_thread_main(platform, threads, std::move(sampler_run), durations.idle, durations.load);
    };
    // A handle of 0 means the thread was not created.
    const win::Handle sampler = platform.threads.create_thread(scanner::kSamplerStackBytes, std::move(body));
    if (sampler == 0) {
        // The run is still stored below, so progress calls report the error state instead of no
        // run.
        run->progress.lock()->state = scanner::CoolingState::Error;
    } else {
        (void)platform.threads.close_thread(sampler);  // nobody joins the sampler: it ends on its own
    }
    // Stored whether or not the sampler started, filling the slot emptied above.
    current = std::move(run);
    append_log_str(state, "cooling test started");
    return base::Unit{};
}

base::Result<std::string, std::string> cooling_progress_json(AppState& state) {
    // The progress is copied inside the locked block and serialised after it, so writing JSON
    // never holds the lock.
    std::optional<scanner::CoolingProgress> snapshot;
    {
        auto field = lock_state_text(state.cooling_test);
        if (!field) return base::make_err(std::move(field).error());
        // With an empty slot the snapshot stays empty and the answer is null.
        if (const auto& run = *field.value()) snapshot = scanner::snapshot_cooling_progress(*run);
    }
    if (!snapshot) return null_json();
    return write_cooling_progress(*snapshot);
}

base::Result<base::Unit, std::string> stop_cooling_test(AppState& state) {
    auto field = lock_state_text(state.cooling_test);
    if (!field) return base::make_err(std::move(field).error());
    // The run stays in the slot, so later progress calls still see it as it winds down.
    if (const auto& run = *field.value()) run->stop.store(true);
    return base::Unit{};
}

void stop_cooling_test_of_ended_page(AppState& state) {
    // The pointer is copied under the lock; the run is checked and stopped after the block ends.
    std::shared_ptr<scanner::CoolingRun> run;
    {
        auto field = lock_state_text(state.cooling_test);
        if (!field) return;
        run = *field.value();
    }
    // Only a run whose progress still says Running is touched; ended or errored runs and an empty
    // slot are left alone.
    if (!run || scanner::snapshot_cooling_progress(*run).state != scanner::CoolingState::Running) return;
    // exchange returns the previous flag, so only a caller that finds it clear writes the log
    // line.
    if (run->stop.exchange(true)) return;  // the page stopped it, or a new start replaced it
    append_log_str(state, "cooling test stopped: the page was loaded again");
}

std::string write_cooling_progress(const scanner::CoolingProgress& progress) { return base::json_text(progress); }

// All three run inline: start only creates a thread, and progress and stop only touch the slot
// under its lock.
void register_cooling_commands(CommandTable& table) {
    table.add("cooling_start", CommandMode::Inline, [](Invocation& call) -> Answer {
        return null_or(start_cooling_test(call.platform(), call.state(), kPageDurations));
    });
    table.add("cooling_progress", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto json = cooling_progress_json(call.state());
        if (!json) return base::make_err(reject_text(json.error()));
        return std::move(json).value();
    });
    table.add("cooling_stop", CommandMode::Inline,
              [](Invocation& call) -> Answer { return null_or(stop_cooling_test(call.state())); });
}

}  // namespace zorvan::app
