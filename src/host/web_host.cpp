#include "host/web_host.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "app/dispatch/call.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "build_info.hpp"
#include "host/call_channel.hpp"
#include "host/content_paint_script.hpp"
#include "host/display_loss.hpp"
#include "host/end_signals.hpp"
#include "host/fatal_log.hpp"
#include "host/gl_renderer.hpp"
#include "host/injected_script.hpp"
#include "host/message_box.hpp"
#include "host/page_restarts.hpp"
#include "host/program_end.hpp"
#include "host/rendering_path.hpp"
#include "host/resize_border.hpp"
#include "host/startup_trace.hpp"
#include "host/window_ops.hpp"

namespace zorvan::host {

struct WebHost::State {
    HostOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    std::unique_ptr<ResizeBorder> border;  // none for a window that is not resizable
    std::set<std::string> listened;        // events the page subscribed to
    // The program's one end, shared with the handlers of a lost display and a fatal error; it
    // lives until the process ends.
    ProgramEnd* end = nullptr;
    // Where the end is once the window has gone: a signal then closes no box while the end waits
    // for a send, and closes the box shown after it.
    enum class Ending { NotYet, Waiting, Telling };
    Ending ending = Ending::NotYet;
    // The window's size at its last "resized" event from a configure; a configure that keeps
    // the size (a move) sends none.
    int last_width = -1;
    int last_height = -1;
    std::string origin_prefix;  // "zorvan://app/"
    // Where on the screen the last press on the page was. The page starts a window move only
    // once the pointer has moved on with the button held; the move is anchored at the press, so
    // the spot pressed stays under the pointer.
    std::optional<std::pair<int, int>> last_press;
    // The page's address, and how often its process ended lately.
    std::string start_uri;
    PageRestarts restarts;
    guint after_end_source = 0;    // the pending reload, or close, after the page's process ended
    std::string page_lost_detail;  // set when the host gave up loading the page again
    // The window leaves full screen and the top once the reloaded page stands painted (see
    // on_reloaded_page_loaded); each end of the page's process counts, so that a moment awaited for
    // a page whose process has ended since is let go.
    bool free_window_on_load = false;
    unsigned page_process_ends = 0;
    // Held until the host goes, past the program's last task, so that no signal ends it sooner.
    std::unique_ptr<EndSignals> end_signals;
};

namespace {

// ---- answering a call exactly once, from any thread -----------------------------------------

struct PendingReply {
    WebKitScriptMessageReply* reply;
    std::atomic<bool> answered{false};
};

struct ReplyJob {
    WebKitScriptMessageReply* reply;
    std::string envelope;
};

// An answer goes back as the text of the call's rejection, which holds no engine object: answered
// as a value, it had to be made in a script context, and every context kept past the call (the
// engine's own, which it drops ten seconds after its last use, or one of the program's) took the
// engine down with its virtual machine when one of them was released while the other lived. The
// page's bridge reads the envelope from that text (injected_script.hpp).
gboolean deliver_reply(gpointer data) {
    auto* job = static_cast<ReplyJob*>(data);
    webkit_script_message_reply_return_error_message(job->reply, job->envelope.c_str());
    webkit_script_message_reply_unref(job->reply);
    delete job;
    return G_SOURCE_REMOVE;
}

// The reply handed to the command layer. Answering twice is ignored; a reply that is dropped
// unanswered still answers, so the page's promise never hangs.
Reply make_reply(WebKitScriptMessageReply* reply) {
    auto pending =
        std::shared_ptr<PendingReply>(new PendingReply{webkit_script_message_reply_ref(reply)}, [](PendingReply* p) {
            if (!p->answered.exchange(true)) {
                g_main_context_invoke(
                    nullptr, deliver_reply,
                    new ReplyJob{p->reply, answer_envelope(false, error_value("the command ended without an answer"))});
            }
            delete p;
        });
    return [pending](bool ok, std::string raw_json) {
        if (pending->answered.exchange(true)) return;
        g_main_context_invoke(nullptr, deliver_reply, new ReplyJob{pending->reply, answer_envelope(ok, raw_json)});
    };
}

// ---- events ---------------------------------------------------------------------------------

void emit_event(WebHost::State& state, std::string_view event, std::string_view payload_json) {
    if (!state.view || !state.listened.count(std::string(event))) return;
    std::string script = "window.__ZORVAN_EMIT__ && window.__ZORVAN_EMIT__(";
    base::append_json_string(script, event);
    script += ",";
    script += payload_json;
    script += ");";
    webkit_web_view_evaluate_javascript(state.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string current_theme(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    bool dark = prefer_dark;
    if (theme_name) {
        const std::string name = g_ascii_strdown(theme_name, -1);
        dark = dark || name.find("dark") != std::string::npos;
        g_free(theme_name);
    }
    return dark ? "dark" : "light";
}

void on_theme_notify(GObject*, GParamSpec*, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    emit_event(state, "theme-changed", "\"" + current_theme(state.window) + "\"");
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (event->width != state.last_width || event->height != state.last_height) {
        state.last_width = event->width;
        state.last_height = event->height;
        emit_event(state, "resized",
                   "{\"width\":" + std::to_string(event->width) + ",\"height\":" + std::to_string(event->height) + "}");
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    const auto filling = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
    if (event->changed_mask & filling) {
        if (state.border) state.border->set_active((event->new_window_state & filling) == 0);
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(state.window), &w, &h);
        emit_event(state, "resized", "{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + "}");
    }
    return FALSE;
}

// ---- the page's calls -----------------------------------------------------------------------

void run_operation(WebHost::State& state, const PageCall& call, const Reply& reply) {
    if (!state.options.context.grants.allows(call.name, state.options.context.window.label)) {
        reply(false, error_value("operation " + app::echoed_name(call.name) + " is not allowed"));
        return;
    }
    const base::JsonNode& args = call.args.node();
    const nlohmann::json arguments =
        args.kind == base::JsonNode::Kind::Object ? base::to_value(args) : nlohmann::json::object();
    if (call.name == app::op::kListen || call.name == app::op::kUnlisten) {
        const auto event = arguments.find("event");
        if (event == arguments.end() || !event->is_string() || !is_window_event(event->get<std::string>())) {
            reply(false, error_value("unknown event"));
            return;
        }
        if (call.name == app::op::kListen) state.listened.insert(event->get<std::string>());
        reply(true, "null");
        return;
    }
    WindowActions actions{
        .close = [&] { gtk_window_close(GTK_WINDOW(state.window)); },
        .minimize = [&] { gtk_window_iconify(GTK_WINDOW(state.window)); },
        .is_maximized = [&] { return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(state.window))); },
        .set_maximized =
            [&](bool on) {
                on ? gtk_window_maximize(GTK_WINDOW(state.window)) : gtk_window_unmaximize(GTK_WINDOW(state.window));
            },
        .set_always_on_top = [&](bool on) { gtk_window_set_keep_above(GTK_WINDOW(state.window), on); },
        .set_fullscreen =
            [&](bool on) {
                on ? gtk_window_fullscreen(GTK_WINDOW(state.window))
                   : gtk_window_unfullscreen(GTK_WINDOW(state.window));
            },
        .start_dragging =
            [&] {
                int x = 0, y = 0;
                if (state.last_press) {
                    std::tie(x, y) = *state.last_press;
                } else {
                    GdkDisplay* display = gtk_widget_get_display(state.window);
                    GdkSeat* seat = gdk_display_get_default_seat(display);
                    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
                    if (!pointer) return;
                    gdk_device_get_position(pointer, nullptr, &x, &y);
                }
                gtk_window_begin_move_drag(GTK_WINDOW(state.window), 1, x, y, GDK_CURRENT_TIME);
            },
        .theme = [&] { return current_theme(state.window); },
    };
    const auto outcome = run_window_op(call.name, arguments, actions);
    reply(outcome.ok, outcome.raw_json);
}

// Length of a posted string in UTF-16 units (a string's `length`, which no page can change).
std::size_t posted_units(JSCValue* text) {
    JSCValue* length = jsc_value_object_get_property(text, "length");
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
    if (length) g_object_unref(length);
    // A length is an integer below 2^53; anything else is taken as matching no converted text.
    constexpr double kLongestString = 9007199254740991.0;
    if (!(units >= 0 && units <= kLongestString)) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(units);
}

void on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    Reply reply = make_reply(raw_reply);
    // Calls are accepted only while the view shows the app's own page.
    const char* uri = state.view ? webkit_web_view_get_uri(state.view) : nullptr;
    if (!uri || !std::string_view(uri).starts_with(state.origin_prefix)) {
        reply(false, error_value("calls are accepted only from the app's own page"));
        return;
    }
    if (!jsc_value_is_string(value)) {
        reply(false, error_value("malformed call: not a text"));
        return;
    }
    // The whole text with its length: a C string would end at a NUL byte and run the part
    // before it, whatever follows. The conversion also ends at a lone surrogate, so the
    // string's own length in UTF-16 units goes with it, to tell a cut text from a whole one.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* raw = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    auto call = read_posted_call(raw ? std::string_view(raw, size) : std::string_view(), posted_units(value));
    if (bytes) g_bytes_unref(bytes);
    if (!call) {
        reply(false, error_value(call.error()));
        return;
    }
    if (call->kind == PageCall::Kind::Op) {
        run_operation(state, *call, reply);
        return;
    }
    state.options.commands(std::move(call->name), std::move(call->args), std::move(reply));
}

gboolean on_script_message_with_reply(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
    on_script_message(manager, value, reply, data);
    return TRUE;
}

// ---- serving the embedded page --------------------------------------------------------------

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    const auto& assets = *state.options.context.assets;
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    const std::string_view path = app::normalize_asset_path(raw_path ? raw_path : "");
    auto body = assets.get(path);
    const auto type = app::content_type_for(path);
    if (!body || !type) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = body->size();
    GBytes* bytes = g_bytes_new(body->data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // Setting headers drops the content type given separately, so it goes into the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", std::string(*type).c_str());
    if (path.ends_with(".html")) {
        const auto policy = app::served_policy(state.options.context.policy, assets.csp_hashes(path));
        soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    }
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// ---- locking the view to the app ------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* req = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(req);
        if (!uri || !std::string_view(uri).starts_with(state.origin_prefix)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

WebKitWebView* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Runs before the view's own handling and leaves the press to it.
gboolean on_view_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (event->type == GDK_BUTTON_PRESS && event->button == 1)
        state.last_press = {static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

// ---- when the page's process ends ----------------------------------------------------------

// The page loaded again after its process ended carries this fragment: the page tells the person
// the display was restarted and takes the mark off its address. A fragment never reaches the
// scheme handler, so the same page is served.
constexpr std::string_view kRestartedMark = "#restarted";

std::string_view termination_reason_name(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "WEBKIT_WEB_PROCESS_CRASHED";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "WEBKIT_WEB_PROCESS_TERMINATED_BY_API";
    }
    return "an unknown reason";
}

// Runs from the main loop, not inside the engine's report of the end, which goes on using the
// view after its handlers: loads the page again, or closes the window when the host gave up.
gboolean after_page_ended(gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    state.after_end_source = 0;
    if (!state.window || !state.view) return G_SOURCE_REMOVE;
    if (!state.page_lost_detail.empty()) {
        gtk_widget_destroy(state.window);
    } else {
        if (state.options.page_reloading) state.options.page_reloading();
        webkit_web_view_load_uri(state.view, (state.start_uri + std::string(kRestartedMark)).c_str());
    }
    return G_SOURCE_REMOVE;
}

// The window stays and shows the page again from its start; what the program holds (the history,
// the last sent report, a command still running) lives here, not in the page. What the ended page
// had running for it alone is the caller's to end (HostOptions::page_reloading). A call the old page
// was waiting for is still answered when its command ends: the engine keeps the reply, and an
// answer to a process that is gone goes nowhere.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (!state.window || !state.view || !state.page_lost_detail.empty()) return;
    const std::string reason_name(termination_reason_name(reason));
    // The page's subscriptions ended with it; the new page makes its own.
    state.listened.clear();
    state.last_press.reset();
    ++state.page_process_ends;
    if (state.restarts.on_end(PageRestarts::Clock::now()) == PageRestarts::Decision::Reload) {
        std::fprintf(stderr, "zorvan: the page's process ended (%s); loading the page again\n", reason_name.c_str());
        state.free_window_on_load = true;
    } else {
        state.page_lost_detail = "the page's process ended " + std::to_string(state.restarts.recent_ends()) +
                                 " times within " + std::to_string(PageRestarts::kWindow.count()) +
                                 " s (last: " + reason_name + ")";
        std::fprintf(stderr, "zorvan: %s; giving up\n", state.page_lost_detail.c_str());
    }
    if (!state.after_end_source) state.after_end_source = g_idle_add(after_page_ended, &state);
}

// A page that ended in the screen test leaves the window above the others in full screen, with
// nothing on the first screen to take it out again. The window is freed once the reloaded page
// stands painted: resized while the engine was still starting the page's new process, or after
// the new page had loaded but before its first frame had reached the window, the composited view
// could stay one flat fill for good, which a resize of a page already on the screen never does.
struct WindowToFree {
    WebHost::State* state;
    unsigned page_process_ends;  // the ends of the page's process when the page loaded
};

void free_window_once_painted(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<WindowToFree> to_free(static_cast<WindowToFree*>(data));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    // A page that could not say when it stands (its process ended meanwhile, or the script failed)
    // still frees the window, unless another end of the page's process waits for a page of its own.
    if (error) g_error_free(error);
    WebHost::State& state = *to_free->state;
    if (!state.window || state.page_process_ends != to_free->page_process_ends) return;
    gtk_window_unfullscreen(GTK_WINDOW(state.window));
    gtk_window_set_keep_above(GTK_WINDOW(state.window), FALSE);
}

void on_reloaded_page_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (event != WEBKIT_LOAD_FINISHED || !state.free_window_on_load || !state.window) return;
    state.free_window_on_load = false;
    webkit_web_view_call_async_javascript_function(
        view, kContentPaintScript.data(), static_cast<gssize>(kContentPaintScript.size()), nullptr, nullptr, nullptr,
        nullptr, free_window_once_painted, new WindowToFree{&state, state.page_process_ends});
}

// ---- drawing without compositing ------------------------------------------------------------

// Drawn without compositing, a view transition leaves the window one flat colour for good: the
// engine runs it to its end, but nothing the page draws reaches the window again. On that path
// the page is offered no view transitions at all, so a theme change switches at once and paints.
void turn_off_view_transitions(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string_view name = webkit_feature_get_identifier(feature);
        if (name == "ViewTransitions" || name == "CrossDocumentViewTransitions")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

// ---- test automation ------------------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WebHost::State*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "zorvan");
    webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    state.window = nullptr;
    state.view = nullptr;
    if (state.options.window_closed) state.options.window_closed();
    gtk_main_quit();
}

// A signal asks the program to end: the window goes as when a person closes it (the loop ends
// and the program's end follows); the page-lost box, shown once the window is gone, is closed.
void on_end_signal(WebHost::State& state, const char* name) {
    if (state.window) {
        std::fprintf(stderr, "zorvan: %s: closing the window\n", name);
        gtk_widget_destroy(state.window);
    } else if (state.ending == WebHost::State::Ending::Waiting) {
        // The end is under way: it still waits for what it must keep, and shows nothing to close.
        std::fprintf(stderr, "zorvan: %s: the program is already ending\n", name);
    } else {
        std::fprintf(stderr, "zorvan: %s: the window is already closed\n", name);
        close_open_box();
    }
}

gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Runs the program's last task as the window's end (program_end.hpp) and gives the exit code.
int run_last_task(WebHost::State& state, EndCause cause) {
    const auto note = state.options.waiting_note ? state.options.waiting_note() : std::nullopt;
    if (!note) {
        // Held by this thread while the last task runs: a command that ends meanwhile answers the
        // page through the main context, and another thread that found it free would run that
        // answer itself, on a view that is gone; held, the answer waits in the context.
        const bool held = g_main_context_acquire(nullptr);
        const int code = state.end->finish(cause);
        if (held) g_main_context_release(nullptr);
        return code;
    }
    // The wait can take minutes: the person is told at once, and the box stays drawn and readable
    // (the accessibility bus is answered from this loop) while the task runs on a thread of its
    // own. The loop runs on this thread, which owns the main context meanwhile, as above.
    NoteBox box(note->title, note->text);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    int code = kExitOk;
    std::thread task([&state, cause, loop, &code] {
        code = state.end->finish(cause);
        g_idle_add(quit_loop, loop);
    });
    g_main_loop_run(loop);
    task.join();
    g_main_loop_unref(loop);
    return code;
}

gboolean on_view_close(WebKitWebView*, gpointer data) {
    auto& state = *static_cast<WebHost::State*>(data);
    if (state.window) gtk_widget_destroy(state.window);
    return TRUE;
}

}  // namespace

WebHost::WebHost(std::unique_ptr<State> state) : state_(std::move(state)) {}
WebHost::~WebHost() = default;

base::Result<std::unique_ptr<WebHost>, std::string> WebHost::build(HostOptions options) {
    if (!gtk_init_check(nullptr, nullptr)) return base::make_err(std::string("cannot open the display"));
    if (!options.context.assets) return base::make_err(std::string("no embedded page files"));
    auto state = std::make_unique<State>();
    state->options = std::move(options);
    state->origin_prefix = std::string(app::kAppOrigin) + "/";
    // The display is open: GDK has set its handler of a lost display, which this one replaces.
    state->end = new ProgramEnd(state->options.before_exit);
    end_on_display_loss(*state->end);
    // A library's fatal error is an end too: the engine raises one when a page's process dies
    // while it starts.
    end_on_fatal_log(*state->end);
    return std::unique_ptr<WebHost>(new WebHost(std::move(state)));
}

int WebHost::run() {
    State& state = *state_;
    const auto& settings = state.options.context.window;

    state.web_context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(state.web_context, std::string(app::kAppScheme).c_str(), on_scheme_request,
                                           &state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app::kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(app::kAppScheme).c_str());
    if (state.options.automation) {
        webkit_web_context_set_automation_allowed(state.web_context, TRUE);
        g_signal_connect(state.web_context, "automation-started", G_CALLBACK(on_automation_started), &state);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string allow = std::string(app::kAppOrigin) + "/*";
    const gchar* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(std::string(kInjectedScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-with-reply-received::zorvan", G_CALLBACK(on_script_message_with_reply),
                     &state);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "zorvan", nullptr);

    state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context,
                                              "user-content-manager", content, "is-controlled-by-automation",
                                              state.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    WebKitSettings* view_settings = webkit_web_view_get_settings(state.view);
    webkit_settings_set_enable_developer_extras(view_settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(view_settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(view_settings, FALSE);
    const GdkRGBA background{settings.background_color.red / 255.0, settings.background_color.green / 255.0,
                             settings.background_color.blue / 255.0, settings.background_color.alpha / 255.0};
    webkit_web_view_set_background_color(state.view, &background);
    g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(state.view, "create", G_CALLBACK(on_create), &state);
    g_signal_connect(state.view, "button-press-event", G_CALLBACK(on_view_press), &state);
    g_signal_connect(state.view, "context-menu", G_CALLBACK(on_context_menu), &state);
    g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
    g_signal_connect(state.view, "load-changed", G_CALLBACK(on_reloaded_page_loaded), &state);
    g_signal_connect(state.view, "close", G_CALLBACK(on_view_close), &state);
    if (g_getenv("ZORVAN_TRACE_STARTUP")) trace_content_paint(state.view);

    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(state.window);
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_default_size(window, static_cast<int>(settings.width), static_cast<int>(settings.height));
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(settings.min_width);
    hints.min_height = static_cast<int>(settings.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_icon_name(window, std::string(state.options.context.identity.identifier).c_str());
    // Until the page paints, the window shows the frame colour rather than white.
    GtkCssProvider* css = gtk_css_provider_new();
    char css_text[96];
    std::snprintf(css_text, sizeof css_text, "window { background-color: #%02X%02X%02X; }",
                  settings.background_color.red, settings.background_color.green, settings.background_color.blue);
    gtk_css_provider_load_from_data(css, css_text, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(state.window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    // Frameless, the window has no system border to resize it by: it gets its own.
    if (settings.resizable && !settings.decorations)
        state.border = std::make_unique<ResizeBorder>(window, GTK_WIDGET(state.view));
    else
        gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
    g_signal_connect(state.window, "destroy", G_CALLBACK(on_destroy), &state);
    g_signal_connect(state.window, "configure-event", G_CALLBACK(on_configure), &state);
    g_signal_connect(state.window, "window-state-event", G_CALLBACK(on_window_state), &state);
    GtkSettings* gtk_settings = gtk_widget_get_settings(state.window);
    g_signal_connect(gtk_settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), &state);
    g_signal_connect(gtk_settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_notify), &state);

    // The drawing path is chosen once, before the page loads, from what the display can do.
    const RenderingDecision rendering = decide_rendering_path(state.options.renderer_probe.get());
    std::fprintf(stderr, "zorvan: rendering path %s: %s\n", std::string(rendering_path_name(rendering.path)).c_str(),
                 rendering.reason.c_str());
    // A graphics processor keeps the view's own default (composited drawing).
    if (rendering.path == RenderingPath::Software) {
        webkit_settings_set_hardware_acceleration_policy(view_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        turn_off_view_transitions(view_settings);
    }

    state.start_uri = state.origin_prefix + settings.url;
    webkit_web_view_load_uri(state.view, state.start_uri.c_str());
    gtk_widget_show_all(state.window);
    if (settings.focus) gtk_window_present(window);

    if (state.options.setup && !state.options.setup()) {
        std::fputs("zorvan: the setup stage failed\n", stderr);
        return kExitFatal;
    }
    const auto on_signal = [&state](const char* name) { on_end_signal(state, name); };
    if (state.options.end_signals)
        state.options.end_signals->route_to(on_signal);
    else
        state.end_signals = std::make_unique<EndSignals>(on_signal);
    gtk_main();
    if (state.after_end_source) g_source_remove(state.after_end_source);
    state.after_end_source = 0;
    if (!state.page_lost_detail.empty() && state.options.page_lost) state.options.page_lost(state.page_lost_detail);
    const EndCause cause = state.page_lost_detail.empty() ? EndCause::WindowClosed : EndCause::PageGivenUp;
    state.ending = State::Ending::Waiting;
    const int code = run_last_task(state, cause);
    // The display is still there: what the end has to tell is shown where the person looks, also
    // when the program was started from the desktop and its error output goes nowhere. A signal
    // that came while the end waited was answered then; one that comes once the box shows closes it.
    if (const auto box = state.options.end_box ? state.options.end_box() : std::nullopt) {
        // Signals held meanwhile are answered first (a few turns of the loop take what is ready).
        for (int turn = 0; turn < 100 && g_main_context_pending(nullptr); ++turn)
            g_main_context_iteration(nullptr, FALSE);
        state.ending = State::Ending::Telling;
        show_failure_box(box->caption, box->text, false, box->close_label);
    }
    return code;
}

}  // namespace zorvan::host
