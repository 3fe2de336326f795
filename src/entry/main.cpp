// Program entry: builds the Linux platform and hands it to the composition.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "entry/run_app.hpp"
#include "host/gl_renderer.hpp"
#include "platform/linux/linux_platform.hpp"

int main(int argc, char** argv) {
    // The window's renderer probe: a short child of the program itself (host/gl_renderer.hpp).
    if (argc == 2 && std::string_view(argv[1]) == zorvan::host::kRendererProbeArgument)
        zorvan::host::run_renderer_probe();
    // The platform stays alive until the process ends: detached threads (the first-run report)
    // may still use it while the program exits.
    auto* machine = new zorvan::win::linux_backend::LinuxPlatform();
    machine->registry.set_web_view_runtime_version(std::to_string(webkit_get_major_version()) + "." +
                                                   std::to_string(webkit_get_minor_version()) + "." +
                                                   std::to_string(webkit_get_micro_version()));
    auto* platform = new zorvan::win::Platform(machine->platform());
    const std::vector<std::string> args(argv, argv + argc);
    const int code = zorvan::entry::run_app(args, *platform, zorvan::app::embedded_assets());
    // Detached threads (the first-run report, running tasks) may still be inside libraries when
    // the window closes: end the process without running static destructors under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
