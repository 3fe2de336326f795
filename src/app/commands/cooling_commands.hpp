#pragma once
// The cooling test commands: cooling_start makes a new run and starts the sampler thread,
// cooling_progress answers a copy of the run's progress, cooling_stop asks the run to stop; the
// host stops a run whose page ended (stop_cooling_test_of_ended_page).
// All three run inline and return at once; the test runs on the sampler's own threads.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/state/app_state.hpp"
#include "base/result.hpp"
#include "scanner/cooling/cooling_run.hpp"

namespace zorvan::app {

// How long a run started by the page watches and loads.
struct CoolingDurations {
    std::chrono::milliseconds idle;
    std::chrono::milliseconds load;
};

// The number of load threads: the logical processors the system reports, at least 1, at most 256.
std::uint32_t cooling_thread_count(win::Platform& platform);

// Stops the run in the state (if any), makes a new one and starts its sampler; a sampler thread
// that cannot be created leaves the new run in state error. Fails only with a poisoned
// `cooling_test` lock (the plain text), changing nothing.
base::Result<base::Unit, std::string> start_cooling_test(win::Platform& platform, AppState& state,
                                                         CoolingDurations durations);

// The progress object for the page ("null" without a run); keys in their answer order.
base::Result<std::string, std::string> cooling_progress_json(AppState& state);

// Raises the current run's stop flag; nothing without a run.
base::Result<base::Unit, std::string> stop_cooling_test(AppState& state);

// For the host loading the page again after the page's process ended: the new page starts from
// its first screen and knows nothing of a run the ended one started, which would keep every
// processor busy, unseen, until its deadline. A run still going is stopped as cooling_stop stops
// it, with a log line; anything else (no run, one that ended or was already told to stop, a
// poisoned lock) is left as it is.
void stop_cooling_test_of_ended_page(AppState& state);

// The progress as the page reads it: state, elapsedMs, idleMs, totalMs, threads, baseMhz,
// onAc, saver, samples.
std::string write_cooling_progress(const scanner::CoolingProgress& progress);

}  // namespace zorvan::app
