#include "host/display_loss.hpp"

// Xlib's headers define macros (None, Status, Bool) that other files must not meet: this file is
// compiled on its own also in a unity build (src/CMakeLists.txt).
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "build_info.hpp"

namespace zorvan::host {

namespace {

// Lives until the process ends; set once, before the handler can run.
const std::function<bool()>* last_task = nullptr;

// Xlib ends the process itself if a handler returns, so this one never does.
[[noreturn]] int on_display_lost(Display*) {
    std::fputs("zorvan: the connection to the display was lost\n", stderr);
    const bool kept = !last_task || !*last_task || (*last_task)();
    _exit(kept ? kExitDisplayLost : kExitReportNotKept);
}

}  // namespace

void end_on_display_loss(std::function<bool()> before_exit) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    last_task = new std::function<bool()>(std::move(before_exit));
    XSetIOErrorHandler(on_display_lost);
}

}  // namespace zorvan::host
