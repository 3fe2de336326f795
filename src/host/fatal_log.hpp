#pragma once
// A library's fatal error (GLib's error level: g_error) ends the process at once with a
// breakpoint trap, whatever the program still had to do. The web engine raises one when a page's
// process dies while it is still starting, which the program cannot prevent. The log writer put
// in GLib's place writes that message as GLib would, then ends the program the one way every end
// takes (program_end.hpp): the last task runs (a send the server took still makes its record, and
// what was lost is said) and the process ends with the fatal code, or with kExitReportNotKept when
// a send was not kept. Every other message goes to GLib's own writer unchanged.
#include "host/program_end.hpp"

namespace zorvan::host {

// Call once, early; `end` lives until the process ends. Its last task then runs on the thread
// that raised the error (the window's, as a rule), inside the library's call, so it must need
// neither the main loop nor anything of X or GTK.
void end_on_fatal_log(ProgramEnd& end);

}  // namespace zorvan::host
