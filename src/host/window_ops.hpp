#pragma once
// The window operations the page may call, over a set of window actions so that the argument
// rules are tested without a window.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zorvan::host {

struct WindowActions {
    std::function<void()> close;
    std::function<void()> minimize;
    std::function<bool()> is_maximized;
    std::function<void(bool)> set_maximized;
    std::function<void(bool)> set_always_on_top;
    std::function<void(bool)> set_fullscreen;
    std::function<void()> start_dragging;
    std::function<std::string()> theme;  // "light" or "dark"
};

struct OpOutcome {
    bool ok;
    std::string raw_json;  // the answer, or the failure value
};

// Runs one granted window operation. Operations that take a switch read it from {"value":bool}.
OpOutcome run_window_op(std::string_view name, const nlohmann::json& args, const WindowActions& actions);

// The events the page may listen to.
bool is_window_event(std::string_view event);

}  // namespace zorvan::host
