// The start-up benchmark's yardstick: the least a GTK window with a WebKitGTK view costs. It
// shows one small page from a custom scheme and reports its content paint the way the program
// does (ZORVAN_TRACE_STARTUP). It detects nothing: the benchmark names the rendering path the
// program chose ("software" draws without compositing, as the program does there).
//   zorvan-bare-window software|hardware
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "host/startup_trace.hpp"

namespace {

constexpr std::string_view kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body style=\"margin:0;background:#0f3324;color:#fefdfc;font:24px sans-serif\">"
    "<main style=\"margin:24px;padding:24px;border-radius:28px;background:#fefdfc;color:#121b17\">"
    "<h1>A bare web view</h1><p>One small page from a custom scheme.</p></main></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(kPage.data(), static_cast<gssize>(kPage.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(kPage.size()), "text/html");
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    namespace zh = zorvan::host;
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("cannot open the display\n", stderr);
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1120, 760);  // the program's window size
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    const bool software = argc > 1 && std::string_view(argv[1]) == "software";
    std::fprintf(stderr, "bare: rendering path %s\n", software ? "software" : "hardware");
    if (software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (g_getenv("ZORVAN_TRACE_STARTUP")) zh::trace_content_paint(view);
    webkit_web_view_load_uri(view, "bare://page/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
