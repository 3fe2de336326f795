#include "host/display_loss.hpp"

// Xlib's headers define macros (None, Status, Bool) that other files must not meet: this file is
// compiled on its own also in a unity build (src/CMakeLists.txt).
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>

namespace zorvan::host {

namespace {

// Lives until the process ends; set once, before the handler can run.
ProgramEnd* program_end = nullptr;

// Xlib ends the process itself if a handler returns, so this one never does.
[[noreturn]] int on_display_lost(Display*) { end_after_display_loss(*program_end); }

}  // namespace

void end_after_display_loss(ProgramEnd& end) {
    std::fputs("zorvan: the connection to the display was lost\n", stderr);
    end.end_process(EndCause::DisplayLost);
}

void end_on_display_loss(ProgramEnd& end) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    program_end = &end;
    XSetIOErrorHandler(on_display_lost);
}

}  // namespace zorvan::host
