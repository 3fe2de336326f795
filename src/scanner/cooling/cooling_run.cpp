#include "scanner/cooling/cooling_run.hpp"

namespace zorvan::scanner {

std::string_view cooling_state_text(CoolingState state) {
    switch (state) {
        case CoolingState::Running: return "running";
        case CoolingState::Done: return "done";
        case CoolingState::Cancelled: return "cancelled";
        case CoolingState::Error: return "error";
    }
    return "error";
}

CoolingProgress snapshot_cooling_progress(CoolingRun& run) {
    auto progress = run.progress.lock();
    return *progress;
}

}  // namespace zorvan::scanner
