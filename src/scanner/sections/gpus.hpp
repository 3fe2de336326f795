#pragma once
// The graphics adapters section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// At most kMaxGpus entries.
std::vector<GpuInfo> collect_gpus(win::Platform& platform);

}  // namespace zorvan::scanner
