#pragma once
// The display connectors the kernel's mode setting shows under /sys/class/drm
// ("card0-eDP-1": card, connector kind, number), with their state and the EDID the panel or
// monitor sent. The display configuration and the monitors' registry keys are made from them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

struct DrmConnector {
    std::string name;  // "card0-eDP-1"
    std::string card;  // "card0"
    std::uint32_t card_number = 0;
    std::string kind;               // "eDP", "HDMI-A", "DP", "LVDS", "DSI", "Virtual"...
    std::uint32_t kind_number = 0;  // the 1 of "eDP-1"
    bool connected = false;
    // Driven by a display controller now ("enabled"); a kernel without the attribute counts a
    // connected connector as driven.
    bool enabled = false;
    std::vector<std::uint8_t> edid;  // empty when none was read
};

// Every connector of every card under the root, by name (writeback connectors, which show no
// screen, left out).
std::vector<DrmConnector> list_drm_connectors(const SysRoot& root);

// DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY of a connector kind: eDP is embedded DisplayPort, LVDS
// is LVDS, DSI is internal; the external kinds by their plug; anything else "other".
std::uint32_t output_technology(std::string_view kind);

// The monitor's model as Windows names its device: the EDID's three letters and product code
// ("BOE0A1C"), or "Default_Monitor" without a readable EDID.
std::string monitor_model(const DrmConnector& connector);

// The monitor's device path: "\\?\DISPLAY#{model}#{connector name}#{e6f07b5f-...}".
std::string monitor_device_path(const DrmConnector& connector);

}  // namespace zorvan::win::linux_backend
