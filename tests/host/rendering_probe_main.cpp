// Prints the rendering path the program would choose on the current display, with its reason:
// the detection run for real, through the same child process (under a headless X server in the
// tests).
#include <cstdio>
#include <string>
#include <string_view>

#include "host/gl_renderer.hpp"
#include "host/rendering_path.hpp"

int main(int argc, char** argv) {
    namespace zh = zorvan::host;
    if (argc > 1 && std::string_view(argv[1]) == zh::kRendererProbeArgument) zh::run_renderer_probe();
    const auto decision = zh::decide_rendering_path();
    std::printf("%s: %s\n", std::string(zh::rendering_path_name(decision.path)).c_str(), decision.reason.c_str());
    return 0;
}
