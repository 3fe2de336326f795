/*
 * Copies the drive records out under their lock; a poisoned lock yields an empty list.
 */
#include "app/state/app_state.hpp"

namespace zorvan::app {

std::vector<scanner::DriveSmart> lock_and_clone(AppState& state) {
    auto drives = state.drives.lock_unpoisoned();
    if (!drives) return {};
    return **drives;
}

}  // namespace zorvan::app
