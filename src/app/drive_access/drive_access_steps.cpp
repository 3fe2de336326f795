#include "app/drive_access/drive_access_steps.hpp"

#include <variant>
#include <vector>

#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "app/steps/blocking_step.hpp"
#include "base/text.hpp"
#include "scanner/admin/helper_exchange.hpp"
#include "scanner/sections/storage.hpp"

namespace zorvan::app {

namespace {

// The storage probe as a blocking task that owns the records: locked, or the task's failure
// text.
base::Result<bool, std::string> run_storage_probe(win::Platform& platform, std::vector<scanner::DriveSmart> drives) {
    auto locked = run_blocking_step(
        [&platform, drives = std::move(drives)] { return scanner::probe_storage_locked(platform, drives); });
    if (!locked) return base::make_err(std::move(locked.error().detail));
    return locked.value();
}

}  // namespace

base::Result<std::string_view, std::string> probe_storage_access(const AppHandle& app) {
    auto locked = run_storage_probe(app.platform(), lock_and_clone(app.state()));
    if (!locked) return base::make_err(std::move(locked).error());
    return std::string_view(locked.value() ? "locked" : "open");
}

base::Result<std::string_view, std::string> unlock_storage_access(const AppHandle& app, win::Handle owner_window) {
    AppState& state = app.state();
    win::Platform& platform = app.platform();
    append_log_str(state, "drive health: asking for administrator rights");
    auto outcome = run_blocking_step(
        [&platform, owner_window] { return scanner::read_drive_health_elevated(platform, owner_window); });
    if (!outcome) return base::make_err(std::move(outcome.error().detail));

    if (std::holds_alternative<scanner::HelperDeclined>(outcome.value())) {
        append_log_str(state, "drive health: declined");
        return std::string_view("declined");
    }
    if (const auto* failed = std::get_if<scanner::HelperFailed>(&outcome.value())) {
        // The text can quote the helper's document: outside text, escaped and cut like any.
        append_log(state, "drive health: helper failed: " + base::escaped_for_log(failed->text));
        return std::string_view("failed");
    }
    std::vector<scanner::DriveSmart> drives = std::get<scanner::HelperDrives>(std::move(outcome.value())).drives;
    append_log(state, "drive health: helper read " + std::to_string(drives.size()) + " drive(s)");

    // The probe runs with the helper's records before the state is touched: a probe that fails
    // leaves the state's records as they were.
    auto locked = run_storage_probe(platform, drives);
    if (!locked) return base::make_err(std::move(locked).error());
    if (!drives.empty()) {
        auto stored = lock_state_text(state.drives);
        if (!stored) return base::make_err(std::move(stored).error());
        **stored = std::move(drives);
    }
    return std::string_view(locked.value() ? "unreadable" : "granted");
}

}  // namespace zorvan::app
