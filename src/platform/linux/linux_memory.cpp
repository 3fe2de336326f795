#include "platform/linux/linux_memory.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/firmware_table_records.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::win::linux_backend {

namespace {

// "Name:   value kB" lines of /proc/meminfo, by name (colon kept).
std::map<std::string, std::uint64_t> parse_meminfo(const std::string& text) {
    std::map<std::string, std::uint64_t> out;
    std::istringstream in(text);
    std::string name;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> name >> value) {
        std::getline(in, unit);
        out.emplace(name, value);
    }
    return out;
}

std::uint64_t kib_of(const std::map<std::string, std::uint64_t>& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? 0 : it->second;
}

// The sizes of the firmware's memory devices (type 17) summed in KiB, as Windows adds them up
// for the installed memory: the size word in MiB (KiB when its top bit is set), 0x7FFF pointing
// at the extended size in MiB, 0 and 0xFFFF (empty, unknown) adding nothing. The walk checks
// every length against the table in 64 bits and stops at a structure that does not fit.
std::uint64_t memory_device_kib(std::span<const std::uint8_t> raw) {
    namespace block = raw_smbios_data;
    namespace structure = smbios_structure_header;
    const std::uint64_t end =
        std::min<std::uint64_t>(raw.size(), block::kSize + std::uint64_t{le_u32(raw, block::kLengthAt)});
    std::uint64_t kib = 0;
    std::uint64_t at = block::kSize;
    while (at + structure::kSize <= end) {
        const std::uint8_t type = raw[at + structure::kTypeAt];
        const std::uint64_t len = raw[at + structure::kLengthAt];
        if (len < structure::kSize || at + len > end) break;
        std::uint64_t p = at + len;  // the string set ends with two 0 bytes
        while (p + 1 < end && !(raw[p] == 0 && raw[p + 1] == 0)) ++p;
        if (p + 1 >= end) break;
        if (type == 17 && len >= 14) {
            const std::uint16_t s = le_u16(raw, at + 12);
            if (s == 0x7FFF) {
                if (len >= 32) kib += std::uint64_t{le_u32(raw, at + 28) & 0x7FFFFFFF} * 1024;
            } else if (s != 0 && s != 0xFFFF) {
                kib += (s & 0x8000) ? std::uint64_t{s & 0x7FFFu} : std::uint64_t{s} * 1024;
            }
        }
        if (type == 127) break;
        at = p + 2;
    }
    return kib;
}

}  // namespace

bool LinuxMemory::global_memory_status_ex(MemoryStatusEx* status) {
    if (status == nullptr || status->length != kMemoryStatusExSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    // The kernel's own totals, the same numbers sysinfo(2) gives, read under the root.
    auto text = root_.read_text("/proc/meminfo");
    if (!text) {
        set_last_error(text.error());
        return false;
    }
    const auto info = parse_meminfo(*text);
    status->total_phys = kib_of(info, "MemTotal:") * 1024;
    const std::uint64_t available_kib = kib_of(info, "MemAvailable:");
    status->avail_phys = (available_kib ? available_kib : kib_of(info, "MemFree:")) * 1024;
    status->total_page_file = status->total_phys + kib_of(info, "SwapTotal:") * 1024;
    status->avail_page_file = status->avail_phys + kib_of(info, "SwapFree:") * 1024;
    status->total_virtual = 0x7FFFFFFE0000ull;  // the user address space of a 64-bit process
    status->avail_virtual = status->total_virtual;
    status->avail_extended_virtual = 0;
    status->memory_load =
        status->total_phys == 0 ? 0 : static_cast<std::uint32_t>(100 - (status->avail_phys * 100) / status->total_phys);
    return true;
}

bool LinuxMemory::get_physically_installed_system_memory(std::uint64_t* total_kib) {
    if (total_kib == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    const std::uint32_t size = firmware_.get_system_firmware_table(kFirmwareProviderRsmb, 0, {});
    std::vector<std::uint8_t> raw(size);
    if (size < raw_smbios_data::kSize || firmware_.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw) != size) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    const std::uint64_t kib = memory_device_kib(raw);
    if (kib == 0) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    *total_kib = kib;
    return true;
}

}  // namespace zorvan::win::linux_backend
