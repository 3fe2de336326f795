#pragma once
// The memory section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/sections/smbios_read.hpp"

namespace zorvan::scanner {

MemoryInfo collect_memory(win::Platform& platform, const SmbiosRead& smbios);

}  // namespace zorvan::scanner
