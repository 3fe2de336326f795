/*
 * Maps a page's window call by name onto the WindowActions callbacks and turns the result into an
 * OpOutcome, with a JSON text as the answer or as the failure value. Each operation is tested in
 * turn; a name that matches none is refused. is_window_event is the separate check for the events
 * the page may listen to.
 */
#include "host/window_ops.hpp"

#include "app/config/app_context.hpp"
#include "app/dispatch/call.hpp"
#include "host/call_channel.hpp"

namespace zorvan::host {

namespace {

// Operations with nothing to return answer with the JSON text null.
OpOutcome done() { return {true, "null"}; }
OpOutcome failure(std::string text) { return {false, error_value(text)}; }

}  // namespace

bool is_window_event(std::string_view event) { return event == "resized" || event == "theme-changed"; }

OpOutcome run_window_op(std::string_view name, const nlohmann::json& args, const WindowActions& actions) {
    namespace op = app::op;
    // nlohmann's find gives end() when args is not an object, so null or missing args fail the
    // same way as a non-boolean value.
    const auto flag = [&](bool& out) {
        const auto it = args.find("value");
        if (it == args.end() || !it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    if (name == op::kClose) {
        actions.close();
        return done();
    }
    if (name == op::kMinimize) {
        actions.minimize();
        return done();
    }
    if (name == op::kToggleMaximize) {
        // The toggle reads the current state first and then sets the opposite, so each call flips
        // it once.
        actions.set_maximized(!actions.is_maximized());
        return done();
    }
    if (name == op::kIsMaximized) return {true, actions.is_maximized() ? "true" : "false"};
    if (name == op::kTheme) return {true, "\"" + actions.theme() + "\""};
    if (name == op::kStartDragging) {
        actions.start_dragging();
        return done();
    }
    if (name == op::kSetAlwaysOnTop || name == op::kSetFullscreen) {
        bool on = false;
        if (!flag(on))
            return failure("invalid args `value` for operation " + std::string(name) + ": expected a boolean");
        (name == op::kSetAlwaysOnTop ? actions.set_always_on_top : actions.set_fullscreen)(on);
        return done();
    }
    // Any name not matched above is refused, with the name passed through echoed_name in the
    // failure text.
    return failure("operation " + app::echoed_name(name) + " is not allowed");
}

}  // namespace zorvan::host
