/*
 * Checks how choose_rendering_path picks software or hardware drawing, and the reason it gives. It
 * takes an optional override word and a callable that detects the renderer. A valid override
 * decides alone and never calls the detector. Otherwise the detector is called once. Known
 * software renderer names, and having no OpenGL context at all, choose Software. Other renderers
 * choose Hardware.
 */
#include "host/rendering_path.hpp"

#include <gtest/gtest.h>

namespace zh = zorvan::host;

namespace {

// A detection that found a renderer with this name, with its second field left empty.
zh::DetectedRenderer renderer(const char* name) { return {std::string(name), {}}; }
// A detection with no renderer found, carrying the text that says why. It leads to Software, with
// that text quoted in the reason.
const zh::DetectedRenderer kNoContext{std::nullopt, "no GLX extension"};

}  // namespace

// Overrides are matched in any case, so "SOFTWARE" counts. An empty override counts as none. An
// unknown word like "gpu" is named with "ignored", and detection decides. Quotes and newlines from
// the renderer or the override show escaped, so the reason stays on one line.
TEST(RenderingPath, SoftwareRenderersDrawWithoutCompositing) {
    struct Case {
        zh::DetectedRenderer detected;
        std::optional<std::string_view> override_value;
        zh::RenderingPath expected;
        const char* reason_part;
    };
    const Case cases[] = {
        {renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), std::nullopt, zh::RenderingPath::Software, "llvmpipe"},
        {renderer("Software Rasterizer"), std::nullopt, zh::RenderingPath::Software, "Software Rasterizer"},
        {renderer("softpipe"), std::nullopt, zh::RenderingPath::Software, "softpipe"},
        {renderer("virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))"), std::nullopt, zh::RenderingPath::Software, "virgl"},
        {renderer("zink (llvmpipe)"), std::nullopt, zh::RenderingPath::Software, "zink"},
        {renderer("Microsoft Basic Render Driver"), std::nullopt, zh::RenderingPath::Software, "Basic"},
        {kNoContext, std::nullopt, zh::RenderingPath::Software, "no OpenGL context (no GLX extension)"},
        {renderer("AMD Radeon Graphics (radeonsi, renoir, LLVM 15.0.6)"), std::nullopt, zh::RenderingPath::Hardware,
         "radeonsi"},
        {renderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), std::nullopt, zh::RenderingPath::Hardware, "Intel"},
        {renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"), std::nullopt, zh::RenderingPath::Hardware, "NVIDIA"},
        // The override wins both ways, in any case; an empty one is no override; another word
        // is named and ignored.
        {renderer("llvmpipe"), "hardware", zh::RenderingPath::Hardware, "ZORVAN_RENDERING=hardware"},
        {kNoContext, "Hardware", zh::RenderingPath::Hardware, "ZORVAN_RENDERING=hardware"},
        {renderer("NVIDIA GeForce RTX 3060"), "SOFTWARE", zh::RenderingPath::Software, "ZORVAN_RENDERING=software"},
        {renderer("NVIDIA GeForce RTX 3060"), "", zh::RenderingPath::Hardware, "NVIDIA"},
        {renderer("llvmpipe"), "gpu", zh::RenderingPath::Software, "ZORVAN_RENDERING=gpu ignored"},
        // Outside texts stay on the one line.
        {renderer("GPU \"X\"\n[0] line"), "gpu\r\n", zh::RenderingPath::Hardware,
         R"(OpenGL renderer "GPU \"X\"\n[0] line"; ZORVAN_RENDERING=gpu\r\n ignored)"},
        {{std::nullopt, "no display\nat all"},
         std::nullopt,
         zh::RenderingPath::Software,
         R"(no OpenGL context (no display\nat all))"},
    };
    for (const auto& c : cases) {
        int asked = 0;
        // The detector is passed as a callable and counts its calls, so the test can see whether
        // the display was asked at all.
        const auto decision = zh::choose_rendering_path(c.override_value, [&] {
            ++asked;
            return c.detected;
        });
        // The label marks a missing renderer as "(none)" and a missing override as "-", so a
        // failing case can be told apart.
        const std::string label =
            c.detected.renderer.value_or("(none)") + " / " + std::string(c.override_value.value_or("-"));
        EXPECT_EQ(decision.path, c.expected) << label;
        // Only one part of the reason is checked, such as "radeonsi" or
        // "ZORVAN_RENDERING=hardware", so its other wording may change.
        EXPECT_NE(decision.reason.find(c.reason_part), std::string::npos) << label << ": " << decision.reason;
        // A valid override leaves the display unasked; otherwise it is asked exactly once.
        const bool overridden =
            c.override_value == "hardware" || c.override_value == "Hardware" || c.override_value == "SOFTWARE";
        EXPECT_EQ(asked, overridden ? 0 : 1) << label;
    }
}
