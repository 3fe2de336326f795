#pragma once
// The program's composition: chooses the mode from the command line and runs it, tying the
// application (state, dispatcher, start-up pieces) to the window host.
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "platform/win.hpp"

namespace zorvan::entry {

// The normal mode builds the host and runs its event loop (the loop's exit code, also when
// SIGTERM, SIGINT or SIGHUP closed the window; kExitFatal when the context, the window or the
// setup stage failed, and after the box that says the page's process kept ending; kExitOk after a
// start-up failure box). However it ends, a send still running is first recorded, within a bound;
// when the display goes away the process ends from inside the host with code 1 after that wait.
// The helper mode writes the drive-health document to the named pipe and gives its exit code.
int run_app(const std::vector<std::string>& args, win::Platform& platform, const app::AssetTable& assets);

}  // namespace zorvan::entry
