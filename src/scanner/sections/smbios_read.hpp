#pragma once
// Reading the firmware's SMBIOS table once per scan; the identity and memory sections share the
// read and each parse the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner {

// The table's bytes, or the text of why they could not be read.
using SmbiosRead = base::Result<std::vector<std::uint8_t>, std::string>;

SmbiosRead read_smbios_table(win::Platform& platform);

}  // namespace zorvan::scanner
