#pragma once
// The program's entry: chooses the mode from the command line and runs it.
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

// The normal mode builds the host and runs its event loop (the loop's exit code; 101 when the
// context, the window or the setup stage failed; 0 after a start-up failure box). The helper
// mode writes the drive-health document to the named pipe and gives its exit code.
int run_app(const std::vector<std::string>& args, win::Platform& platform, const AssetTable& assets);

}  // namespace zorvan::app
