#pragma once
// The memory section of the scan report: the totals Windows answers, and the slots and modules
// of the firmware's Physical Memory Array (type 16) and Memory Device (type 17) structures.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/parse/smbios.hpp"
#include "scanner/sections/smbios_read.hpp"

namespace zorvan::scanner {

inline constexpr std::size_t kMaxMemoryModules = 16;

MemoryInfo collect_memory(win::Platform& platform, const SmbiosRead& smbios);

// Where the walk over the memory devices stands between two calls of next_memory_module.
struct MemoryDeviceWalk {
    const SmbiosTable* table = nullptr;
    std::size_t position = 0;                  // index of the next structure to look at
    std::vector<std::uint16_t> array_handles;  // the counted arrays; empty takes every device
    std::size_t allowed = kMaxMemoryModules;   // modules still allowed
};

// The next populated memory device of a counted array as a module, or none at the end. A
// module's `bytes` is none when its size is not known.
std::optional<MemoryModule> next_memory_module(MemoryDeviceWalk& walk);

// "DDR4" for the firmware's memory type code 0x1A; none for codes without a name.
std::optional<std::string_view> memory_type_name(std::uint8_t code);

// Whether a cleaned serial is a stand-in such as "00000000", "Not Specified" or "SerNum0".
bool is_placeholder_serial(std::string_view serial);

}  // namespace zorvan::scanner
