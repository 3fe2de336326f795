#pragma once
// A library's fatal error (GLib's error level: g_error) ends the process at once with a
// breakpoint trap, whatever the program still had to do. The web engine raises one when a page's
// process dies while it is still starting, which the program cannot prevent. The log writer put
// in GLib's place writes that message as GLib would, then runs the program's last task (a send the
// server took still makes its record, and what was lost is said) and ends the process itself with
// the fatal code. Every other message goes to GLib's own writer unchanged.
#include <functional>

namespace zorvan::host {

// Call once, early; before_exit runs on the thread that raised the error (the window's, as a
// rule), inside the library's call, so it must need neither the main loop nor anything of X or
// GTK. The process then ends with kExitFatal when it answers true (everything was kept) and with
// kExitReportNotKept when not.
void end_on_fatal_log(std::function<bool()> before_exit);

}  // namespace zorvan::host
