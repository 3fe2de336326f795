#include "app/config/app_context.hpp"

namespace zorvan::app {

bool GrantTable::allows(std::string_view operation, std::string_view window_label) const {
    for (const auto& grant : grants_) {
        if (grant.operation == operation && grant.window_pattern == window_label) return true;
    }
    return false;
}

GrantTable page_grants() {
    // The default query and subscription set the page uses, the maximise toggle that the drag
    // region sends on a double press, and the six window-changing operations the title bar and
    // the screen test need. Nothing that resizes, moves, retitles or reframes the window.
    const std::string_view operations[] = {
        op::kIsMaximized, op::kTheme,    op::kListen,         op::kUnlisten,      op::kToggleMaximize,
        op::kClose,       op::kMinimize, op::kSetAlwaysOnTop, op::kSetFullscreen, op::kStartDragging,
    };
    std::vector<GrantTable::Grant> grants;
    for (const auto operation : operations) grants.push_back({std::string(operation), "main"});
    return GrantTable(std::move(grants));
}

std::string configured_policy(std::string_view ipc_origin) {
    return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
           "connect-src ipc: " +
           std::string(ipc_origin);
}

std::string served_policy(std::string_view configured, const std::vector<CspHash>& hashes) {
    std::string script_src = "script-src 'self'";
    for (const auto& hash : hashes) {
        if (hash.kind == CspHash::Kind::Script) script_src += " " + hash.text;
    }
    return std::string(configured) + "; " + script_src;
}

AppContext build_app_context(const AssetTable& assets) {
    return AppContext{Identity{}, WindowSettings{}, configured_policy(kAppOrigin), &assets, page_grants()};
}

}  // namespace zorvan::app
