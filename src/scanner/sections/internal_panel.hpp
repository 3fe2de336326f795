#pragma once
// Finding the laptop's built-in panel in the display configuration.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner {

struct InternalPanel {
    std::string device_path;  // the target's monitor device path
    // The width and height of the path's source mode; only an active-path query gives one.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> mode;
    double refresh = 0;  // the target's refresh rate; meaningful only with a mode
};

// The first path whose target is a built-in output (internal, LVDS, embedded DisplayPort or
// UDI), is available and answers its name; none when no path qualifies; the Windows error text
// of GetDisplayConfigBufferSizes or QueryDisplayConfig when the configuration cannot be read.
base::Result<std::optional<InternalPanel>, std::string> find_internal_panel(win::DisplayConfig& display,
                                                                            std::uint32_t flags);

}  // namespace zorvan::scanner
