#include "host/gl_renderer.hpp"

#include <epoxy/gl.h>

namespace zorvan::host {

namespace {

DetectedRenderer failed(GError* error, const char* what) {
    DetectedRenderer result{std::nullopt, error ? error->message : what};
    if (error) g_error_free(error);
    return result;
}

}  // namespace

DetectedRenderer detect_gl_renderer(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window) return {std::nullopt, "the window is not realized"};
    GError* error = nullptr;
    GdkGLContext* context = gdk_window_create_gl_context(gdk_window, &error);
    if (!context) return failed(error, "no context");
    if (!gdk_gl_context_realize(context, &error)) {
        g_object_unref(context);
        return failed(error, "the context could not be realized");
    }
    gdk_gl_context_make_current(context);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    DetectedRenderer result = name ? DetectedRenderer{std::string(name), {}} : DetectedRenderer{std::nullopt, "no renderer name"};
    gdk_gl_context_clear_current();
    g_object_unref(context);
    return result;
}

RenderingDecision decide_rendering_path(GtkWidget* window) {
    const char* override_value = g_getenv(kRenderingOverrideVariable);
    return choose_rendering_path(override_value ? std::optional<std::string_view>(override_value) : std::nullopt, [window] {
        gtk_widget_realize(window);
        return detect_gl_renderer(window);
    });
}

}  // namespace zorvan::host
