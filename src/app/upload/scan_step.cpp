/*
 * Runs a scanner body on the runtime's blocking pool and waits for its report. It hands the body
 * the platform, a session id, a nonce and a copy of the drive records held in the app state. The
 * upload scan passes on the server's id and nonce. The preview makes its own random id and uses a
 * fixed nonce.
 */
#include "app/upload/scan_step.hpp"

#include <array>
#include <vector>

#include "app/state/app_state.hpp"
#include "base/uuid.hpp"
#include "scanner/collector.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::app {

namespace {

using ScanBody = scanner::ScanReport (*)(win::Platform&, std::string, std::string, std::vector<scanner::DriveSmart>);

// The state's drive records are copied here, before the wait; the scan owns its copy.
base::TaskResult<scanner::ScanReport> run_scan(const AppHandle& app, ScanBody body, std::string session_id,
                                               std::string nonce) {
    // The lambda holds this reference and the call waits for the task, so the reference is used
    // only while this call runs.
    win::Platform& platform = app.platform();
    std::vector<scanner::DriveSmart> drives = lock_and_clone(app.state());
    return base::Runtime::global()
        .spawn_blocking([&platform, body, id = std::move(session_id), nonce = std::move(nonce),
                         drives = std::move(drives)]() mutable {
            // The lambda is mutable so the captured strings and vector can be moved into the body
            // instead of copied.
            return body(platform, std::move(id), std::move(nonce), std::move(drives));
        })
        .wait();
}

}  // namespace

base::TaskResult<scanner::ScanReport> scan_for_upload(const AppHandle& app, std::string session_id, std::string nonce) {
    return run_scan(app, scanner::run_scan_blocking, std::move(session_id), std::move(nonce));
}

base::TaskResult<scanner::ScanReport> scan_for_preview(const AppHandle& app) {
    std::array<std::uint8_t, 16> random{};
    // The 16 bytes become the preview's version-4 id; without them no id exists, so the preview
    // fails with the random source's error text.
    if (!app.platform().random.process_prng(random)) {
        return base::make_err(
            scanner::win32_error_text("random source", win::get_last_error(), scanner::CodeWords::Bare));
    }
    return run_scan(app, scanner::run_preview_scan_blocking, base::uuid_v4_text(random),
                    std::string(scanner::kPreviewNonce));
}

}  // namespace zorvan::app
