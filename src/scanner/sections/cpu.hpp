#pragma once
// The cpu section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

CpuInfo collect_cpu(win::Platform& platform);

}  // namespace zorvan::scanner
