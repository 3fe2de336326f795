#pragma once
// The web view host on Linux: one frameless GTK window with a WebKitGTK view that shows the
// embedded page from the app's own scheme, the call channel between the page and the program,
// the window operations the page is granted, and the window events it listens to.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config/app_context.hpp"
#include "base/json_reader.hpp"
#include "base/result.hpp"
#include "host/end_signals.hpp"
#include "host/gl_renderer.hpp"
#include "host/program_end.hpp"

namespace zorvan::host {

// Answers one call; callable from any thread, exactly once. raw_json is the answer's JSON text.
using Reply = std::function<void(bool ok, std::string raw_json)>;

// Runs one application command; the host hands every call that is not a host operation here.
// args is the call's object of named arguments, or null when it has none.
using CommandHandler = std::function<void(std::string name, base::JsonPart args, Reply reply)>;

struct HostOptions {
    app::AppContext context;
    CommandHandler commands;
    // Called once on the main thread after the window and its view exist; false is fatal.
    std::function<bool()> setup;
    // Called on the main thread, once the window is gone, when the page's process kept ending and
    // the host gave up loading the page again; detail says how often it ended and why. run() then
    // returns kExitFatal (kExitReportNotKept when the last task says a send was not kept).
    std::function<void(const std::string& detail)> page_lost;
    // Called on the main thread each time the host loads the page again after the page's
    // process ended, just before the load: the new page starts from its first screen, so what
    // the ended page had running and would go on unseen is ended here. May be empty.
    std::function<void()> page_reloading;
    // The program's last task, run once as the program ends, however it ends (program_end.hpp),
    // told how the end came: on the main thread, or a thread of its own while a note box shows
    // (waiting_note), once the loop has ended and the window is gone (closed, given up on, or
    // closed by SIGTERM, SIGINT or SIGHUP; after the page-lost box), before run() returns; when
    // the X display goes away, from inside Xlib's handler on the thread that met the loss (the
    // main one, as a rule), after which the process ends with code 1 (display_loss.hpp); and when
    // a library raises a fatal error, from inside its call, after which the process ends with
    // kExitFatal (fatal_log.hpp). So it must touch nothing of X or GTK and need no main loop. It
    // answers whether everything the program had to keep was kept; when not, the process ends
    // with kExitReportNotKept instead of its own code. May be empty.
    std::function<bool(EndCause how)> before_exit;
    // Asked on the main thread once the window is gone, just before the last task runs: the box
    // to show while it runs when it will wait (a send still running: the wait can take minutes),
    // or none. The box shows at once and goes when the task has ended. May be empty.
    struct Note {
        std::string title;
        std::string text;
    };
    std::function<std::optional<Note>()> waiting_note;
    // Asked on the main thread right after before_exit answered, on the ends where the display is
    // still there (not a lost display, not a fatal error): the box that tells the person what the
    // end has to tell (what was lost, or a report kept only as not confirmed), or none. The host
    // shows it until it is closed. May be empty.
    struct EndBox {
        std::string caption;
        std::string text;
        std::string close_label;
    };
    std::function<std::optional<EndBox>()> end_box;
    // Called on the main thread the moment the window is gone (closed by a person, a signal or
    // the host giving up on the page), before the loop ends: from then on nothing can reach the
    // page. May be empty.
    std::function<void()> window_closed;
    // SIGTERM, SIGINT and SIGHUP, watched since before the host was built (a signal during the
    // start must not end the program by its default action); the host routes them to its window
    // while it runs. When null the host watches them itself once its window shows.
    EndSignals* end_signals = nullptr;
    // The renderer probe, started by the caller as early as it can (start_renderer_probe), so it
    // works while the view and the window are made; when null and the override variable names
    // no path, the host asks the display once it chooses the path.
    std::unique_ptr<RendererProbe> renderer_probe;
    // Test-only: lets WebKitWebDriver drive the window (ZORVAN_AUTOMATION=1).
    bool automation = false;
};

class WebHost {
public:
    // Opens the display and prepares the host; the error text says why it could not.
    static base::Result<std::unique_ptr<WebHost>, std::string> build(HostOptions options);
    ~WebHost();

    // Creates the window "main", calls the setup hook and runs the event loop; the exit code:
    // kExitOk once the window was closed (also by a signal), kExitFatal when the window, its view
    // or the setup stage failed or the host gave up on the page, and kExitReportNotKept instead of
    // either when the last task said a send was not kept.
    // When the page's process ends the window stays and loads the page again, from its start and
    // with a mark the page reads to say so; see page_restarts.hpp for when it gives up. SIGTERM,
    // SIGINT and SIGHUP close the window (or the page-lost box) as a person would, so the program
    // ends with the same code (end_signals.hpp).
    int run();

    struct State;

private:
    explicit WebHost(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zorvan::host
