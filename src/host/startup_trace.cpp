#include "host/startup_trace.hpp"

#include <cstdio>

namespace zorvan::host {

namespace {

// Resolves with Date.now() at the moment described in the header. An engine without paint
// timing entries falls back to the fonts and two frames alone.
constexpr const char* kContentPaintScript = R"JS(
const painted = new Promise((resolve) => {
  if (!PerformanceObserver.supportedEntryTypes.includes("paint")) return resolve();
  const seen = (list) => list.getEntriesByName("first-contentful-paint").length > 0;
  if (seen(performance)) return resolve();
  const observer = new PerformanceObserver((list) => {
    if (seen(list)) { observer.disconnect(); resolve(); }
  });
  observer.observe({ type: "paint", buffered: true });
});
await painted;
await document.fonts.ready;
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
return Date.now();
)JS";

void on_reported(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (error) {
        std::fprintf(stderr, "zorvan: content paint not measured: %s\n", error->message);
        g_error_free(error);
        return;
    }
    std::fprintf(stderr, "zorvan: content-paint-unix-ms %.0f\n", jsc_value_to_double(value));
    g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_call_async_javascript_function(view, kContentPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_reported, nullptr);
}

}  // namespace

void trace_content_paint(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace zorvan::host
