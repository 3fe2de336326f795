#pragma once
// The modes the display controllers drive now, asked of the kernel's mode setting through
// libdrm on the card's device node (/dev/dri/cardN under the root).
#include <cstdint>
#include <map>
#include <string>

#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

struct ActiveMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_numerator = 0;  // frames per second as a fraction
    std::uint32_t refresh_denominator = 0;
    bool operator==(const ActiveMode&) const = default;
};

// The driven connectors of one card by their connector name ("card0-eDP-1"); empty when the
// card cannot be opened or answers no mode setting requests.
std::map<std::string, ActiveMode> active_modes(const SysRoot& root, const std::string& card);

// The rate of a mode from its pixel clock (kHz) and totals, as a fraction that fits 32 bits;
// interlaced modes count fields, double-scanned ones every line twice.
void mode_refresh(std::uint32_t clock_khz, std::uint32_t h_total, std::uint32_t v_total, std::uint32_t v_scan,
                  bool interlaced, bool double_scan, ActiveMode* mode);

}  // namespace zorvan::win::linux_backend
