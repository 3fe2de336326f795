#include "host/rendering_path.hpp"

#include <array>

#include "base/text.hpp"

namespace zorvan::host {

namespace {

// Parts of the renderer names of OpenGL drivers that draw on the processor, lower case.
constexpr std::array<std::string_view, 5> kSoftwareMarks = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver",
};

}  // namespace

bool is_software_renderer(std::string_view renderer) {
    const std::string lower = base::ascii_lower(renderer);
    for (const auto mark : kSoftwareMarks)
        if (lower.find(mark) != std::string::npos) return true;
    return false;
}

bool is_rendering_override(std::optional<std::string_view> override_value) {
    if (!override_value) return false;
    const std::string word = base::ascii_lower(*override_value);
    return word == "software" || word == "hardware";
}

std::string_view rendering_path_name(RenderingPath path) { return path == RenderingPath::Software ? "software" : "hardware"; }

RenderingDecision choose_rendering_path(std::optional<std::string_view> override_value,
                                        const std::function<DetectedRenderer()>& detect) {
    std::string note;
    if (override_value && !override_value->empty()) {
        const std::string word = base::ascii_lower(*override_value);
        if (word == "software") return {RenderingPath::Software, "ZORVAN_RENDERING=software"};
        if (word == "hardware") return {RenderingPath::Hardware, "ZORVAN_RENDERING=hardware"};
        note = "; ZORVAN_RENDERING=" + std::string(*override_value) + " ignored (software or hardware)";
    }
    const DetectedRenderer detected = detect();
    if (!detected.renderer)
        return {RenderingPath::Software, "no OpenGL context (" + detected.failure + ")" + note};
    const RenderingPath path = is_software_renderer(*detected.renderer) ? RenderingPath::Software : RenderingPath::Hardware;
    return {path, "OpenGL renderer \"" + *detected.renderer + "\"" + note};
}

}  // namespace zorvan::host
