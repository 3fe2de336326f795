// A second program process for the data-folder suite: records COUNT reports of its own into
// the history of LOCAL_APP_DATA/app.zorvan.desktop, one after another, exactly as the upload
// step does, and prints the session id of each save that reported success.
//
//   zorvan-history-saver LOCAL_APP_DATA PREFIX COUNT
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_handle.hpp"
#include "app/history/history_store.hpp"
#include "app/state/app_state.hpp"
#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LOCAL_APP_DATA PREFIX COUNT\n", argv[0]);
        return 2;
    }
    zorvan::win::fake::FakePlatform fake;
    fake.folders.local_app_data_path = zorvan::base::to_utf16(argv[1]);
    zorvan::win::Platform platform = fake.platform();
    auto state = std::make_shared<zorvan::app::AppState>(fake.clock);
    zorvan::app::AppHandle app(platform, state);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        zorvan::app::Entry e;
        e.session_id = std::string(argv[2]) + std::to_string(i);
        e.server = "https://api.zorvan.test";
        e.upload_token = "token-" + e.session_id;
        e.sent_at = 1714550000000 + static_cast<std::uint64_t>(i);
        e.claim_code = "CODE-" + e.session_id;
        e.claim_expires_at = "2030-01-01T00:00:00Z";
        if (zorvan::app::record_sent_report(app, std::move(e)).ok()) {
            std::printf("%s%d\n", argv[2], i);
            std::fflush(stdout);
        }
    }
    return 0;
}
