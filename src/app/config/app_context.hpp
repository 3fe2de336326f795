#pragma once
// Everything the host needs to know about the application before it opens a window, fixed at
// build time: identity, the one window, the page's security policy, the page's grants and the
// embedded files.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/assets/asset_table.hpp"
#include "build_info.hpp"

namespace zorvan::app {

inline constexpr std::string_view kProductName = "Zorvan";
inline constexpr std::string_view kExecutableName = "zorvan";
inline constexpr std::string_view kDescription = "Zorvan laptop health check";

// The custom scheme the page is served from, and its origin.
inline constexpr std::string_view kAppScheme = "zorvan";
inline constexpr std::string_view kAppOrigin = "zorvan://app";

struct Identity {
    std::string product_name{kProductName};
    std::string executable_name{kExecutableName};
    std::string identifier{kAppIdentifier};
    std::string version{kAppVersion};
    std::string description{kDescription};
    std::string authors;
    std::string internal_name{kExecutableName};
};

struct Rgba {
    std::uint8_t red, green, blue, alpha;
    bool operator==(const Rgba&) const = default;
};

struct WindowSettings {
    std::string label = "main";
    std::string url = "index.html";
    std::string title = "Zorvan";
    double width = 1120;
    double height = 760;
    double min_width = 980;
    double min_height = 700;
    bool center = true;
    bool decorations = false;
    // Excluded from screen capture. Windows sets the display affinity WDA_EXCLUDEFROMCAPTURE
    // (0x11); X11 and Wayland have no counterpart, so the Linux host cannot honour it.
    bool content_protected = true;
    Rgba background_color{15, 51, 36, 255};
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
};

// Host operations the page may call, each allowed for the windows whose label matches.
class GrantTable {
public:
    struct Grant {
        std::string operation;
        std::string window_pattern;
    };

    GrantTable() = default;
    explicit GrantTable(std::vector<Grant> grants) : grants_(std::move(grants)) {}

    bool allows(std::string_view operation, std::string_view window_label) const;
    const std::vector<Grant>& grants() const { return grants_; }

private:
    std::vector<Grant> grants_;
};

// The host's operation names.
namespace op {
inline constexpr std::string_view kClose = "window.close";
inline constexpr std::string_view kMinimize = "window.minimize";
inline constexpr std::string_view kToggleMaximize = "window.toggle_maximize";
inline constexpr std::string_view kIsMaximized = "window.is_maximized";
inline constexpr std::string_view kTheme = "window.theme";
inline constexpr std::string_view kSetAlwaysOnTop = "window.set_always_on_top";
inline constexpr std::string_view kSetFullscreen = "window.set_fullscreen";
inline constexpr std::string_view kStartDragging = "window.start_dragging";
inline constexpr std::string_view kListen = "event.listen";
inline constexpr std::string_view kUnlisten = "event.unlisten";
}  // namespace op

GrantTable page_grants();

// The configured policy: five directives joined by "; ", the last one naming ipc_origin.
std::string configured_policy(std::string_view ipc_origin);

// The policy served with a page: the configured one plus script-src 'self' and the hashes.
std::string served_policy(std::string_view configured, const std::vector<CspHash>& hashes);

struct AppContext {
    Identity identity;
    WindowSettings window;
    std::string policy;
    const AssetTable* assets = nullptr;
    GrantTable grants;
};

AppContext build_app_context(const AssetTable& assets);

}  // namespace zorvan::app
