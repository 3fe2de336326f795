#include "host/rendering_path.hpp"

#include <array>

#include "base/text.hpp"

namespace zorvan::host {

namespace {

// Parts of the renderer names of OpenGL drivers that draw on the processor, lower case.
constexpr std::array<std::string_view, 5> kSoftwareMarks = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver",
};

// The path the override names, any case; none for no override or another word.
std::optional<RenderingPath> overridden_path(std::optional<std::string_view> override_value) {
    if (!override_value) return std::nullopt;
    const std::string word = base::ascii_lower(*override_value);
    if (word == "software") return RenderingPath::Software;
    if (word == "hardware") return RenderingPath::Hardware;
    return std::nullopt;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
    const std::string lower = base::ascii_lower(renderer);
    for (const auto mark : kSoftwareMarks)
        if (lower.find(mark) != std::string::npos) return true;
    return false;
}

bool is_rendering_override(std::optional<std::string_view> override_value) {
    return overridden_path(override_value).has_value();
}

std::string_view rendering_path_name(RenderingPath path) {
    return path == RenderingPath::Software ? "software" : "hardware";
}

RenderingDecision choose_rendering_path(std::optional<std::string_view> override_value,
                                        const std::function<DetectedRenderer()>& detect) {
    const std::string variable = kRenderingOverrideVariable;
    if (const auto forced = overridden_path(override_value))
        return {*forced, variable + "=" + std::string(rendering_path_name(*forced))};
    // The reason is one line: the variable's value, the driver's name and the probe's failure
    // are outside texts, escaped and cut like any in a log line.
    std::string note;
    if (override_value && !override_value->empty())
        note = "; " + variable + "=" + base::escaped_for_log(*override_value) + " ignored (software or hardware)";
    const DetectedRenderer detected = detect();
    if (!detected.renderer)
        return {RenderingPath::Software, "no OpenGL context (" + base::escaped_for_log(detected.failure) + ")" + note};
    const RenderingPath path =
        is_software_renderer(*detected.renderer) ? RenderingPath::Software : RenderingPath::Hardware;
    return {path, "OpenGL renderer " + base::quoted_for_log(*detected.renderer) + note};
}

}  // namespace zorvan::host
