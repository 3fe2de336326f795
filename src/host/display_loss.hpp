#pragma once
// When the X display goes away (its server ended, the connection broke), GDK's handler ends the
// process at once with code 1, whatever the program still had to do. The handler put in its
// place first runs the program's last task (a send the server took still makes its record) and
// then ends the process with GDK's code, or with kExitReportNotKept when a send was not kept.
// Without an X display (Wayland) nothing changes.
#include <functional>

namespace zorvan::host {

// GDK's exit code for a lost display, kept.
inline constexpr int kExitDisplayLost = 1;

// Call after the display is open (GDK sets its own handler then). before_exit runs inside
// Xlib's handler, on whichever thread met the loss, with the display gone: it must touch nothing
// of X or GTK, and the process ends once it returns, with GDK's code when it answers true
// (everything was kept) and with kExitReportNotKept when not.
void end_on_display_loss(std::function<bool()> before_exit);

}  // namespace zorvan::host
