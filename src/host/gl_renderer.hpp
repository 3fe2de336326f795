#pragma once
// Asks the display which OpenGL renderer would draw for the window: GTK makes a context on it
// (GLX on X11, EGL on Wayland) and the context names its renderer.
#include <gtk/gtk.h>

#include "host/rendering_path.hpp"

namespace zorvan::host {

// The window must be realized. Makes one context, reads its renderer and drops it again.
DetectedRenderer detect_gl_renderer(GtkWidget* window);

// The rendering path for the window: the override variable, or else its detected renderer
// (which realizes the window when it is not yet). Making the context costs some 50 ms and a few
// MiB in this process (the OpenGL driver stays loaded), once.
RenderingDecision decide_rendering_path(GtkWidget* window);

}  // namespace zorvan::host
