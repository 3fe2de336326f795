/*
 * Builds the record the page shows from the build constants, the process token's elevation and the
 * given server address. It writes the same facts to the log once per call, and turns the record
 * into compact JSON by way of its describe fields.
 */
#include "app/commands/app_info.hpp"

#include "app/state/log.hpp"
#include "base/record_writer.hpp"
#include "base/text.hpp"
#include "build_info.hpp"
#include "scanner/windows/elevation.hpp"
#include "scanner/windows/webview2.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::app {

AppInfo app_info(AppState& state, win::Platform& platform, std::string server) {
    AppInfo info{std::string(kAppVersion), std::string(kBuildHash), scanner::is_process_elevated(platform.token),
                 std::move(server)};
    // A WebView2 version that cannot be read is logged as "?" instead of failing, so this function
    // has no failure path.
    const std::string webview = scanner::read_webview2_version(platform.registry).value_or("?");
    append_log(state, "zorvan " + info.version + " build " + info.build_hash + " | admin " +
                          (info.elevated ? "true" : "false") + " | webview2 " + base::escaped_for_log(webview) +
                          " | server " + base::escaped_for_log(api::redact_url_credentials(info.server)));
    return info;
}

std::string write_app_info(const AppInfo& info) { return base::json_text(info); }

}  // namespace zorvan::app
