#pragma once
// The display section of the scan report: the laptop's built-in panel, its native size and
// refresh rate, its maker, id and serial from the EDID the registry keeps for the monitor.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

DisplayInfo collect_display(win::Platform& platform, bool include_raw);

// Where the registry keeps a monitor's EDID: the key below HKEY_LOCAL_MACHINE that its device
// path ("\\?\DISPLAY#ABC1234#4&1a2b3c4d&0&UID265988#{guid}") names; none for a path of fewer
// than three '#'-separated parts.
std::optional<std::string> edid_key_of(std::string_view device_path);

}  // namespace zorvan::scanner
