#pragma once
// The identity section of the scan report: maker, model, UUID and serials from the firmware's
// System Information (type 1) and Baseboard (type 2) structures.
#include <array>
#include <cstdint>
#include <string>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/parse/smbios.hpp"
#include "scanner/sections/smbios_read.hpp"

namespace zorvan::scanner {

IdentityInfo collect_identity(win::Platform& platform, const SmbiosRead& smbios, bool include_raw);

// The UUID field as 8-4-4-4-12 upper-case hex digits. From SMBIOS 2.6 on its first three
// fields are stored little-endian; earlier tables are taken as stored.
std::string smbios_uuid_text(std::span<const std::uint8_t, 16> bytes, const SmbiosTable& table);

}  // namespace zorvan::scanner
