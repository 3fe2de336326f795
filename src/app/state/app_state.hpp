#pragma once
// The one application state, created empty at start and shared by every command. Each field
// sits behind a lock of its own that a failed task leaves poisoned (base::PoisonMutex).
//
// Lock order: no lock is held across a wait or a blocking step. Where two are held at once the
// order is `cooling_test` before a run's `progress` lock or before `log`; `log` is always the
// innermost lock; the `pickup` lock is released before a pickup check's `report` lock is taken.
//
// Shared records (UploadSession, PickupCheck, CoolingRun) are held by shared_ptr: a command
// takes its own reference under the field's lock and works with it after releasing the lock,
// so a record replaced in the state lives on until its last user lets it go.
#include <memory>
#include <string>

#include "base/poison_mutex.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

struct AppState {
    // The clock stamps the log lines.
    explicit AppState(win::Clock& clock) : clock(clock) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // The application log: only appended to (append_log), never trimmed or written to a file.
    base::PoisonMutex<std::string> log;

    win::Clock& clock;
};

}  // namespace zorvan::app
