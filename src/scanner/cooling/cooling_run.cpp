#include "app/state/cooling_run.hpp"

namespace zorvan::app {

std::string_view cooling_state_text(CoolingState state) {
    switch (state) {
        case CoolingState::Running: return "running";
        case CoolingState::Done: return "done";
        case CoolingState::Cancelled: return "cancelled";
        case CoolingState::Error: return "error";
    }
    return "error";
}

}  // namespace zorvan::app
