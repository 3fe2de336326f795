#pragma once
// The cpu section of the scan report: the processor's own answers (CPUID), the processor
// topology Windows reports, and the processor description Windows keeps in the registry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// Where Windows keeps the first processor's description, under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kCentralProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

CpuInfo collect_cpu(win::Platform& platform);

// Register bytes (vendor or brand) as text: broken UTF-8 replaced, 0 bytes at either end and
// surrounding white space removed; none when nothing is left.
std::optional<std::string> cpuid_text(std::vector<std::uint8_t> bytes);

// The "~MHz" value of that key: the clock Windows measured at start-up. A number of any width
// is taken; none when the value is missing or not a number.
std::optional<std::uint64_t> read_registry_mhz(win::Registry& registry);

}  // namespace zorvan::scanner
