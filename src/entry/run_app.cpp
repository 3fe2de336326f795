#include "entry/run_app.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/app_handle.hpp"
#include "app/commands/command_registry.hpp"
#include "app/commands/cooling_commands.hpp"
#include "app/commands/open_link.hpp"
#include "app/config/app_context.hpp"
#include "app/dispatch/call.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/startup/helper_mode.hpp"
#include "app/startup/helper_pipe.hpp"
#include "app/startup/setup_hook.hpp"
#include "app/startup/startup_failure.hpp"
#include "app/startup/threads.hpp"
#include "app/state/app_state.hpp"
#include "build_info.hpp"
#include "host/end_signals.hpp"
#include "host/message_box.hpp"
#include "host/program_end.hpp"
#include "host/web_host.hpp"
#include "scanner/windows/webview2.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::entry {

namespace {

constexpr std::size_t kContextStack = std::size_t{8} * 1024 * 1024;
constexpr std::size_t kFirstRunStack = std::size_t{2} * 1024 * 1024;
// How long the program's end waits for a send still running: each of its requests ends within
// its own limits (8 s to connect, 30 s in all), and a send tries the direct way and a few proxies.
constexpr std::chrono::minutes kRunningSendsWait{3};

void show_startup_failure(win::Platform& platform, const std::string& error) {
    const auto box = app::startup_failure_box(error, scanner::read_webview2_version(platform.registry));
    const bool ask = box.kind == app::FailureBox::Kind::WebViewMissing;
    const auto answer = host::show_failure_box(box.caption, box.text, ask, box.close_label);
    // The program ends after the box either way: a browser that does not open has no one left to
    // be told to.
    if (ask && answer == host::BoxAnswer::Yes && app::is_web_url(app::kWebViewDownloadLink))
        (void)app::open_link(platform, std::string(app::kWebViewDownloadLink));
}

// The program's last task, on every end: a send the server may already have taken makes its
// record (the claim code's only copy) before the program ends. The wait is bounded: the program
// still ends if a send hangs. What could not be kept once the window was gone, or is still
// running when the wait ends, is said on the error output with its claim code, with how the end
// came, as is a report kept in the list only as not confirmed (nobody else would hear it may not
// have reached the server); the answer, whether every send was kept, decides the exit code
// (kExitReportNotKept when not).
bool wait_for_sends_and_tell_losses(app::AppState& state, host::EndCause how) {
    state.sends.begin_ending();
    if (state.sends.running() > 0) {
        std::fputs("zorvan: waiting for a send still running to end and be recorded\n", stderr);
        (void)state.sends.wait_until_none(kRunningSendsWait);  // what is still running is told below
    }
    const auto losses = state.sends.losses_to_tell();
    const app::EndWay way = how == host::EndCause::DisplayLost  ? app::EndWay::DisplayLost
                            : how == host::EndCause::FatalError ? app::EndWay::FatalError
                                                                : app::EndWay::WindowClosed;
    for (const auto& loss : losses) std::fprintf(stderr, "zorvan: %s\n", app::send_loss_line(loss, way).c_str());
    for (const auto& kept_as : state.sends.set_asides_to_tell()) {
        std::fprintf(stderr, "zorvan: %s\n", app::set_aside_line(kept_as).c_str());
    }
    std::fflush(stderr);
    return std::none_of(losses.begin(), losses.end(), app::is_loss);
}

// The same in a box, for a person who started the program from the desktop and never sees its
// error output; none when there is nothing to tell.
std::optional<host::HostOptions::EndBox> send_losses_box(app::AppState& state) {
    const auto losses = state.sends.losses_to_tell();
    if (losses.empty()) return std::nullopt;
    auto box = app::send_losses_box(losses);
    return host::HostOptions::EndBox{std::move(box.caption), std::move(box.text), std::move(box.close_label)};
}

// The error output's last line names the code the program ends with, on every end (the ends
// inside a library's handler say it themselves: ProgramEnd::end_process).
int said_ending(int code) {
    std::fprintf(stderr, "%s\n", host::ending_line(code).c_str());
    std::fflush(stderr);
    return code;
}

bool automation_requested(win::Platform& platform) {
    const auto value = platform.environment.get_variable(u"ZORVAN_AUTOMATION");
    return value && *value == u"1";
}

}  // namespace

int run_app(const std::vector<std::string>& args, win::Platform& platform, const app::AssetTable& assets) {
    if (app::is_helper_mode(args)) {
        app::PlatformHelperPipe pipe(platform.files);
        return app::run_helper_mode(
            args, [&platform] { return app::encode_drive_document(platform.files); }, pipe);
    }

    // From the start a signal ends the program as a closed window does, never by its default
    // action; until the window runs it can only close a start-up failure box.
    host::EndSignals end_signals([](const char* name) {
        std::fprintf(stderr, "zorvan: %s: ending\n", name);
        host::close_open_box();
    });

    // The window's renderer probe needs only the display: its child starts first and runs while
    // the program builds its context, opens the display and makes the view.
    auto renderer_probe = host::start_renderer_probe();

    auto state = std::make_shared<app::AppState>(platform.clock);
    auto handle = std::make_shared<app::AppHandle>(platform, state);
    auto dispatcher = std::make_shared<const app::Dispatcher>(app::build_command_table(), handle);

    std::optional<app::AppContext> context;
    if (!app::run_on_thread([&] { context = app::build_app_context(assets); }, kContextStack) || !context)
        return said_ending(kExitFatal);

    host::HostOptions options;
    options.context = std::move(*context);
    options.commands = [dispatcher](std::string name, base::JsonPart args, host::Reply reply) {
        const app::CallHandler handler = [dispatcher](app::Call& call) { return dispatcher->invoke_handler(call); };
        app::deliver_call(handler, app::Call{std::move(name), std::move(args), 0, app::Responder(std::move(reply))});
    };
    options.setup = [handle] {
        const auto server = api::server_base_url(handle->platform().environment);
        win::Platform* platform = &handle->platform();
        const auto decided = app::setup_hook(handle->local_data_dir(), server, [platform](app::FirstRunJob job) {
            return app::start_detached_thread(
                [platform, job = std::move(job)] { app::report_first_run_job(*platform, job); }, kFirstRunStack);
        });
        return decided.ok();
    };
    // A cooling test of the ended page would load every processor to its deadline unseen.
    options.page_reloading = [state] { app::stop_cooling_test_of_ended_page(*state); };
    // The window is gone by then; once the box is closed the program waits for a send still
    // running to end and be recorded, and ends with the fatal code (kExitReportNotKept when the
    // send could not be kept, which the losses box then tells of).
    options.page_lost = [state](const std::string& detail) {
        state->sends.begin_ending();
        const auto box = app::page_lost_box(detail, state->sends.running() > 0);
        host::show_failure_box(box.caption, box.text, false, box.close_label);
    };
    // Also run when the display goes away, inside Xlib's handler, and on a library's fatal error,
    // inside its call: it touches only the state and the error output.
    options.before_exit = [state](host::EndCause how) { return wait_for_sends_and_tell_losses(*state, how); };
    options.waiting_note = [state]() -> std::optional<host::HostOptions::Note> {
        if (state->sends.running() == 0) return std::nullopt;
        auto note = app::ending_wait_note();
        return host::HostOptions::Note{std::move(note.title), std::move(note.text)};
    };
    options.end_box = [state] { return send_losses_box(*state); };
    options.window_closed = [state] { state->sends.begin_ending(); };
    options.end_signals = &end_signals;
    options.automation = automation_requested(platform);
    options.renderer_probe = std::move(renderer_probe);

    auto host = host::WebHost::build(std::move(options));
    if (!host) {
        show_startup_failure(platform, host.error());
        return said_ending(kExitOk);
    }
    return said_ending((*host)->run());
}

}  // namespace zorvan::entry
