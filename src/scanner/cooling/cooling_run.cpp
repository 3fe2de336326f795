/*
 * Gives a state's text and copies a run's progress under its lock.
 */
#include "scanner/cooling/cooling_run.hpp"

namespace zorvan::scanner {

std::string_view cooling_state_text(CoolingState state) { return to_text(state); }

CoolingProgress snapshot_cooling_progress(CoolingRun& run) {
    auto progress = run.progress.lock();
    return *progress;
}

}  // namespace zorvan::scanner
