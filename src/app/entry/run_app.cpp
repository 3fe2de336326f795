/*
 * Chooses the program's mode from the command line and runs it. Helper mode serves the drive
 * document over a pipe and gives the helper's exit code. The normal mode first makes the shared
 * state, the handle and the command dispatcher, and builds the app context on its own thread. It
 * then fills the host options with three things: a command callback that routes every page call
 * through the dispatcher, a setup stage that may start the first-run report on a detached thread,
 * and the automation flag. Finally it builds the host and runs its loop.
 */
#include "app/entry/run_app.hpp"

#include <functional>
#include <optional>

#include "app/app_handle.hpp"
#include "app/commands/command_registry.hpp"
#include "app/commands/open_link.hpp"
#include "app/config/app_context.hpp"
#include "app/dispatch/call.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/entry/helper_mode.hpp"
#include "app/entry/helper_pipe.hpp"
#include "app/entry/setup_hook.hpp"
#include "app/entry/startup_failure.hpp"
#include "app/entry/threads.hpp"
#include "app/state/app_state.hpp"
#include "base/json_writer.hpp"
#include "host/message_box.hpp"
#include "host/web_host.hpp"
#include "scanner/collector.hpp"
#include "scanner/windows/webview2.hpp"
#include "server_api/first_run.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::app {

namespace {

// Stack size handed to run_on_thread for building the app context.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// Stack size of the detached first-run report thread.
constexpr std::size_t kFirstRunStack = 2 * 1024 * 1024;
// Exit code when the context thread could not run or left no context.
constexpr int kFatal = 101;

// No drive reader is built yet: the helper answers the document with no drive, which is what
// a machine without a readable drive answers too.
std::optional<std::string> encode_drive_document() {
    // Writes {"drives":[]}: an object whose drives array stays empty.
    base::JsonWriter w;
    w.begin_object();
    w.key("drives");
    w.begin_array();
    w.end_array();
    w.end_object();
    return w.take();
}

void show_startup_failure(win::Platform& platform, const std::string& error) {
    const auto box = startup_failure_box(error, scanner::read_webview2_version(platform.registry));
    // Only the WebView-missing box asks a question. The download link is opened only on a Yes, and
    // only if is_web_url accepts it; the open's result is dropped.
    const bool ask = box.kind == FailureBox::Kind::WebViewMissing;
    const auto answer = host::show_failure_box(box.caption, box.text, ask);
    if (ask && answer == host::BoxAnswer::Yes && is_web_url(kWebViewDownloadLink))
        (void)open_link(platform, std::string(kWebViewDownloadLink));
}

// The first-run report's thread body: the marker is written only after the server accepted
// the report, and a failed marker write is dropped (the next start reports again).
void report_first_run_job(win::Platform& platform, const FirstRunJob& job) {
    // The lambda is the marker writer that report_first_run calls; its result is discarded.
    api::report_first_run(platform.environment, platform.user_proxy, job.server, job.data_folder, job.version,
                          [](const std::filesystem::path& folder, const std::string& version) {
                              (void)write_first_run_marker(folder, version);
                          });
}

bool automation_requested(win::Platform& platform) {
    // Only the exact value "1" turns automation on; an unset variable or any other value, such as
    // "true", leaves it off.
    const auto value = platform.environment.get_variable(u"ZORVAN_AUTOMATION");
    return value && *value == u"1";
}

}  // namespace

int run_app(const std::vector<std::string>& args, win::Platform& platform, const AssetTable& assets) {
    // Helper mode returns before any state, dispatcher or window is made.
    if (is_helper_mode(args)) {
        PlatformHelperPipe pipe(platform.files);
        return run_helper_mode(args, encode_drive_document, pipe);
    }

    auto state = std::make_shared<AppState>(platform.clock);
    auto handle = std::make_shared<AppHandle>(platform, state);
    // The commands callback captures this shared pointer, so the dispatcher lives as long as the
    // host keeps that callback.
    auto dispatcher = std::make_shared<const Dispatcher>(build_command_table(), handle);

    std::optional<AppContext> context;
    // Either failure, a thread that could not run or a build that left the optional empty, ends
    // the program with kFatal before any window exists.
    if (!run_on_thread([&] { context = build_app_context(assets); }, kContextStack) || !context) return kFatal;

    host::HostOptions options;
    options.context = std::move(*context);
    options.commands = [dispatcher](std::string name, std::string args_json, host::Reply reply) {
        const CallHandler handler = [dispatcher](Call&& call) { return dispatcher->invoke_handler(std::move(call)); };
        // Each page call becomes a Call carrying the name, the JSON arguments, 0 and the host's
        // reply wrapped in a Responder. deliver_call passes it to the dispatcher.
        deliver_call(handler, Call{std::move(name), std::move(args_json), 0, Responder(std::move(reply))});
    };
    options.setup = [handle] {
        const auto server = api::server_base_url(handle->platform().environment);
        // The report thread captures a plain pointer to the platform and the moved job, not the
        // handle.
        win::Platform* platform = &handle->platform();
        const auto decided = setup_hook(handle->local_data_dir(), server, [platform](FirstRunJob job) {
            return start_detached_thread([platform, job = std::move(job)] { report_first_run_job(*platform, job); },
                                         kFirstRunStack);
        });
        // The setup stage answers only whether setup_hook's decision is ok.
        return decided.ok();
    };
    options.automation = automation_requested(platform);

    auto host = host::WebHost::build(std::move(options));
    if (!host) {
        // A host that cannot be built shows the failure box and exits with 0, not kFatal.
        show_startup_failure(platform, host.error());
        return 0;
    }
    // Otherwise the exit code is whatever the host's event loop returns.
    return (*host)->run();
}

}  // namespace zorvan::app
