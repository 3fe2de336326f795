#pragma once
// The program's composition: chooses the mode from the command line and runs it, tying the
// application (state, dispatcher, start-up pieces) to the window host.
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "platform/win.hpp"

namespace zorvan::entry {

// The normal mode builds the host and runs its event loop. Its exit code: kExitOk once the
// window was closed (also by SIGTERM, SIGINT or SIGHUP) and after a start-up failure box;
// kExitFatal when the context, the window or the setup stage failed, after the box that says the
// page's process kept ending, and when a library raised a fatal error; code 1 when the display
// went away. However it ends, a send still running is first recorded, within a bound; when a send
// could not be kept, it is said (also in a box while the display is there) and the code is
// kExitReportNotKept instead.
// The helper mode writes the drive-health document to the named pipe and gives its exit code.
int run_app(const std::vector<std::string>& args, win::Platform& platform, const app::AssetTable& assets);

}  // namespace zorvan::entry
