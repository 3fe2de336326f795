#pragma once
// Asks the display which OpenGL renderer would draw for the window: GTK makes a context on it
// (GLX on X11, EGL on Wayland) and the context names its renderer. The asking runs in a short
// child process of the program's own executable: loading the OpenGL driver into the program
// would keep some 20 MiB in it for good (a software driver brings its compiler), and a driver
// that hangs or crashes on being asked takes only the child with it.
#include <gtk/gtk.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "host/rendering_path.hpp"

namespace zorvan::host {

// The argument that makes the program's executable the probe: every executable that starts a
// RendererProbe answers it in main with run_renderer_probe().
inline constexpr std::string_view kRendererProbeArgument = "--detect-renderer";

// The window must be realized. Makes one context, reads its renderer and drops it again.
DetectedRenderer detect_gl_renderer(GtkWidget* window);

// The child's side: opens the display, asks a hidden window's context and prints one line,
// "renderer\t<name>" or "failure\t<why>", then ends the process.
[[noreturn]] void run_renderer_probe();

// The parent's side: started early, so the child works while the window and the view are made.
class RendererProbe {
public:
    RendererProbe();  // starts the child
    ~RendererProbe();
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Waits for the child's answer; a child that says nothing within the limit is ended.
    DetectedRenderer finish(std::chrono::milliseconds limit = std::chrono::seconds(3));

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string start_failure_;
};

// Starts the probe unless the override variable names the path (then the display is not asked
// and the answer is null). The program starts it first thing, so the child's own start-up runs
// beside the program's.
std::unique_ptr<RendererProbe> start_renderer_probe();

// The rendering path: the override variable, or else the probe's answer (started here when
// `probe` is null).
RenderingDecision decide_rendering_path(RendererProbe* probe = nullptr);

}  // namespace zorvan::host
