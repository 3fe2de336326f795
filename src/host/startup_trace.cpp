/*
 * On each finished load of the view, runs the content-paint script as an asynchronous function and
 * writes its result to standard error, or writes a not-measured line with the engine's error.
 * trace_content_paint only connects the handler, so it must be called before the load being
 * measured.
 */
#include "host/startup_trace.hpp"

#include <cstdio>

#include "host/content_paint_script.hpp"

namespace zorvan::host {

namespace {

void on_reported(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (error) {
        std::fprintf(stderr, "zorvan: content paint not measured: %s\n", error->message);
        g_error_free(error);
        return;
    }
    // %.0f rounds the script's result to whole milliseconds.
    std::fprintf(stderr, "zorvan: content-paint-unix-ms %.0f\n", jsc_value_to_double(value));
    g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_call_async_javascript_function(view, kContentPaintScript.data(),
                                                   static_cast<gssize>(kContentPaintScript.size()), nullptr, nullptr,
                                                   nullptr, nullptr, on_reported, nullptr);
}

}  // namespace

void trace_content_paint(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace zorvan::host
