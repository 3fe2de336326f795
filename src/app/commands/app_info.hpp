#pragma once
// app_info: what the page shows about the program, and one log line with the same facts plus
// the installed web view runtime version.
#include <string>

#include "base/record_fields.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

struct AppState;

struct AppInfo {
    std::string version;
    std::string build_hash;
    bool elevated = false;
    std::string server;
};

template <base::FieldsOf<AppInfo> R, class F>
void describe(R& r, F&& f) {
    f("version", r.version);
    f("buildHash", r.build_hash);
    f("elevated", r.elevated);
    f("server", r.server);
}

// Reads the facts and appends the log line
// "zorvan {version} build {hash} | admin {true|false} | webview2 {version|?} | server {address}"
// (the address without any user name or password). Never fails.
AppInfo app_info(AppState& state, win::Platform& platform, std::string server);

// The page's answer: every field, compact.
std::string write_app_info(const AppInfo& info);

}  // namespace zorvan::app
