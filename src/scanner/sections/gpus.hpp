#pragma once
// The graphics adapters section of the scan report: every present display adapter with a PCI
// hardware id, its name, ids, kind, video memory and driver version.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// At most kMaxGpus entries, in the order the device list gives the adapters; one error entry
// when the list cannot be made.
std::vector<GpuInfo> collect_gpus(win::Platform& platform);

// The entry of the next adapter among devices from *position on; devices without a PCI hardware
// id are passed over. None at the end of the list.
std::optional<GpuInfo> next_gpu(win::Platform& platform, win::DevInfoSet set,
                                const std::vector<win::DevInfoData>& devices, std::size_t* position);

}  // namespace zorvan::scanner
