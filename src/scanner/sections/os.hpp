#pragma once
// The Windows name and version of the report, read from the registry.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

OsInfo collect_os(win::Platform& platform);

// The build number when the text is an unsigned 32-bit decimal number: an optional leading "+"
// and digits only (no blanks, no "-", no overflow).
std::optional<std::uint32_t> parse_build_number(std::string_view text);

}  // namespace zorvan::scanner
