#pragma once
// Which way the web view draws. Composited drawing pays off only where a graphics processor does
// the work; where OpenGL itself runs on the processor (virtual machines, remote desktops, a
// headless X server, llvmpipe), compositing costs start-up seconds and hundreds of megabytes and
// keeps a core busy, so the view draws without it. Pure rules over what was detected, so they are
// tested without a display.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::host {

enum class RenderingPath { Hardware, Software };

// The environment variable that overrides the detection, for support cases.
inline constexpr const char* kRenderingOverrideVariable = "ZORVAN_RENDERING";

struct RenderingDecision {
    RenderingPath path;
    std::string reason;  // one line for the log: what was seen and what decided it
};

// What the display reported: the OpenGL renderer's name, or why no OpenGL context could be made.
struct DetectedRenderer {
    std::optional<std::string> renderer;
    std::string failure;
};

// True for renderers that run on the processor: Mesa's llvmpipe, softpipe and swrast, and the
// layers that pass one of them through (a virgl or zink renderer names what it runs on).
bool is_software_renderer(std::string_view renderer);

// The override (ZORVAN_RENDERING: "software" or "hardware", any case) wins, and then the display
// is not asked at all: a driver that breaks on being asked is one of the cases support needs it
// for. An empty override is ignored; another word is named in the reason and ignored. Otherwise
// `detect` is called once: a software renderer, or no OpenGL at all, means software.
RenderingDecision choose_rendering_path(std::optional<std::string_view> override_value,
                                        const std::function<DetectedRenderer()>& detect);

// True when the override names a path ("software" or "hardware", any case): the display need not
// be asked.
bool is_rendering_override(std::optional<std::string_view> override_value);

std::string_view rendering_path_name(RenderingPath path);

}  // namespace zorvan::host
