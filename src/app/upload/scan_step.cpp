#include "app/upload/scan_step.hpp"

#include <vector>

#include "app/state/app_state.hpp"
#include "scanner/collector.hpp"

namespace zorvan::app {

base::TaskResult<scanner::ScanReport> scan_for_upload(const AppHandle& app, std::string session_id,
                                                      std::string nonce) {
    win::Platform& platform = app.platform();
    std::vector<scanner::DriveSmart> drives = lock_and_clone(app.state());
    return base::Runtime::global()
        .spawn_blocking([&platform, id = std::move(session_id), nonce = std::move(nonce),
                         drives = std::move(drives)]() mutable {
            return scanner::run_scan_blocking(platform, std::move(id), std::move(nonce), std::move(drives));
        })
        .wait();
}

}  // namespace zorvan::app
