#pragma once
// The identity section of the scan report.
#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/sections/smbios_read.hpp"

namespace zorvan::scanner {

IdentityInfo collect_identity(win::Platform& platform, const SmbiosRead& smbios, bool include_raw);

}  // namespace zorvan::scanner
