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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state/pickup_check.hpp"
#include "app/state/running_sends.hpp"
#include "app/upload/submit_result.hpp"
#include "base/poison_mutex.hpp"
#include "platform/win.hpp"
#include "scanner/cooling/cooling_run.hpp"
#include "scanner/model/report.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::app {

struct AppState {
    // The clock stamps the log lines.
    explicit AppState(win::Clock& clock) : clock(clock) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Drive-health records the elevated helper delivered; empty until a non-empty list is
    // stored, then only replaced by another non-empty list. Read as a whole copy.
    base::PoisonMutex<std::vector<scanner::DriveSmart>> drives;
    // The application log: only appended to (append_log), never trimmed or written to a file.
    base::PoisonMutex<std::string> log;
    // The current upload session: replaced by the upload step after a successful upload, read
    // by the status poll, the screen-test upload and the problem report.
    base::PoisonMutex<std::shared_ptr<const api::UploadSession>> session;
    // Sends whose upload went out whole but got no usable answer, by session id: `check_send`
    // asks again through the same client. A send the server later said it holds stays, settled,
    // so that asking again (or a page loaded again) gets the settled answer.
    base::PoisonMutex<std::map<std::string, UnconfirmedSend>> unconfirmed;
    // The paired pickup check: replaced only by a successful pairing.
    base::PoisonMutex<std::shared_ptr<PickupCheck>> pickup;
    // The current cooling run, replaced by the next one.
    base::PoisonMutex<std::shared_ptr<scanner::CoolingRun>> cooling_test;
    // The submits still running: the program's end waits for them.
    RunningSends sends;

    win::Clock& clock;
};

// A copy of the drive-health records; an empty list when the lock is poisoned (the scan then
// runs without them). Never fails.
std::vector<scanner::DriveSmart> lock_and_clone(AppState& state);

}  // namespace zorvan::app
