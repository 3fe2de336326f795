#pragma once
// The display section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

DisplayInfo collect_display(win::Platform& platform, bool include_raw);

}  // namespace zorvan::scanner
