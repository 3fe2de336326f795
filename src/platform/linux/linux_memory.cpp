#include "platform/linux/linux_memory.hpp"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace zorvan::win::linux_backend {

namespace {

std::uint64_t meminfo_kib(const char* key) {
    std::ifstream in("/proc/meminfo");
    std::string name;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> name >> value) {
        std::getline(in, unit);
        if (name == key) return value;
    }
    return 0;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

bool LinuxMemory::global_memory_status_ex(MemoryStatusEx* status) {
    if (status == nullptr || status->length != kMemoryStatusExSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) {
        set_last_error(errno_to_win32(errno));
        return false;
    }
    const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->total_phys = std::uint64_t{si.totalram} * unit;
    const std::uint64_t available_kib = meminfo_kib("MemAvailable:");
    status->avail_phys = available_kib ? available_kib * 1024 : std::uint64_t{si.freeram} * unit;
    status->total_page_file = status->total_phys + std::uint64_t{si.totalswap} * unit;
    status->avail_page_file = status->avail_phys + std::uint64_t{si.freeswap} * unit;
    status->total_virtual = 0x7FFFFFFE0000ull;  // the user address space of a 64-bit process
    status->avail_virtual = status->total_virtual;
    status->avail_extended_virtual = 0;
    status->memory_load = status->total_phys == 0
                              ? 0
                              : static_cast<std::uint32_t>(100 - (status->avail_phys * 100) / status->total_phys);
    return true;
}

bool LinuxMemory::get_physically_installed_system_memory(std::uint64_t* total_kib) {
    if (total_kib == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    std::uint32_t size = firmware_.get_system_firmware_table(kFirmwareProviderRsmb, 0, {});
    if (size == 0) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    std::vector<std::uint8_t> raw(size);
    if (firmware_.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw) != size || size < kRawSmbiosHeaderSize) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    // Sum the memory devices (type 17) of the table, sizes as the firmware states them.
    const std::uint64_t length = u32_at(raw, 4);
    const std::uint64_t end = std::min<std::uint64_t>(raw.size(), kRawSmbiosHeaderSize + length);
    std::uint64_t kib = 0;
    std::uint64_t at = kRawSmbiosHeaderSize;
    while (at + 4 <= end) {
        const std::uint8_t type = raw[at];
        const std::uint8_t len = raw[at + 1];
        if (len < 4 || at + len > end) break;
        if (type == 17 && len >= 14) {
            const std::uint16_t s = static_cast<std::uint16_t>(raw[at + 12] | raw[at + 13] << 8);
            if (s == 0x7FFF && len >= 32) {
                kib += std::uint64_t{u32_at(raw, at + 28) & 0x7FFFFFFF} * 1024;
            } else if (s != 0 && s != 0xFFFF && s != 0x7FFF) {
                kib += (s & 0x8000) ? std::uint64_t{s & 0x7FFFu} : std::uint64_t{s} * 1024;
            }
        }
        if (type == 127) break;
        std::uint64_t p = at + len;  // skip the string set (ends with two 0 bytes)
        while (p + 1 < end && !(raw[p] == 0 && raw[p + 1] == 0)) ++p;
        at = p + 2;
    }
    if (kib == 0) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    *total_kib = kib;
    return true;
}

}  // namespace zorvan::win::linux_backend
