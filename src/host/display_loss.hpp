#pragma once
// When the X display goes away (its server ended, the connection broke), GDK's handler ends the
// process at once with code 1, whatever the program still had to do. The handler put in its
// place ends the program the one way every end takes (program_end.hpp): the last task runs (a send
// the server took still makes its record) and the process ends with GDK's code (kExitDisplayLost),
// or with kExitReportNotKept when a send was not kept. Without an X display (Wayland) nothing changes.
#include "host/program_end.hpp"

namespace zorvan::host {

// Call after the display is open (GDK sets its own handler then). `end` lives until the process
// ends. Its last task then runs inside Xlib's handler, on whichever thread met the loss, with the
// display gone (or waits for the end already under way).
void end_on_display_loss(ProgramEnd& end);

// What the handler does once the display is lost: says so and ends the process through `end`.
[[noreturn]] void end_after_display_loss(ProgramEnd& end);

}  // namespace zorvan::host
