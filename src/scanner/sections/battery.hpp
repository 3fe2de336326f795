#pragma once
// The battery section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

BatteryInfo collect_battery(win::Platform& platform);

}  // namespace zorvan::scanner
