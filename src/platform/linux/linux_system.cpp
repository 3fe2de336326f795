/*
 * Answers Windows machine queries from Linux sources: the SMBIOS files under dir_, sysinfo and
 * /proc/meminfo for memory, CPUID and the sysfs CPU topology for processors, and getrandom for
 * random bytes. Failures go through set_last_error as Win32 codes, mostly mapped from errno.
 * LinuxMemory reads installed memory back through the Firmware it holds and walks the SMBIOS
 * structures itself. When a sysfs list cannot be read or parsed, the helpers fall back to sysconf
 * or to a single processor.
 */
#include "platform/linux/linux_system.hpp"

#include <sys/random.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::linux_backend {

namespace {

// Reads a whole file; errno is left as the failing call set it.
bool read_file(const std::string& path, std::vector<std::uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An ifstream failure need not set errno. Callers clear errno first, so a zero here
        // becomes ENOENT and still maps to a real Win32 error.
        if (errno == 0) errno = ENOENT;
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// Parses a sysfs CPU list such as "0-3,8,10-11".
std::vector<std::uint32_t> parse_cpu_list(const std::string& text) {
    std::vector<std::uint32_t> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        if (part.empty()) continue;
        try {
            auto dash = part.find('-');
            std::uint32_t a = static_cast<std::uint32_t>(std::stoul(part.substr(0, dash)));
            // Without a dash the piece is one number, so "0-3,8" yields 0, 1, 2, 3, 8. A reversed
            // range such as "5-2" yields nothing. Numbers from 65536 up are dropped, which also
            // keeps c from wrapping. std::stoul throws on a piece that is not a number, and the
            // catch drops only that piece.
            std::uint32_t b = dash == std::string::npos ? a : static_cast<std::uint32_t>(std::stoul(part.substr(dash + 1)));
            for (std::uint32_t c = a; c <= b && c < 65536; ++c) out.push_back(c);
        } catch (...) {
            continue;  // a malformed piece is left out
        }
    }
    return out;
}

// Online logical processors, from sysfs, else from sysconf.
std::vector<std::uint32_t> online_cpus(const std::string& dir) {
    auto cpus = parse_cpu_list(read_text(dir + "/online"));
    if (cpus.empty()) {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < n; ++i) cpus.push_back(static_cast<std::uint32_t>(i));
    }
    return cpus;
}

// Groups the online processors by the sysfs list that names their siblings (core or package).
std::vector<std::vector<std::uint32_t>> units_of(const std::string& dir, const char* siblings_file,
                                                 const char* fallback_file) {
    // Keyed by the unit's processor list, so processors that report the same siblings produce one
    // unit, kept in first-seen order.
    std::map<std::vector<std::uint32_t>, bool> seen;
    std::vector<std::vector<std::uint32_t>> units;
    std::set<std::uint32_t> online;
    for (auto c : online_cpus(dir)) online.insert(c);
    for (std::uint32_t cpu : online) {
        const std::string base = dir + "/cpu" + std::to_string(cpu) + "/topology/";
        auto sib = parse_cpu_list(read_text(base + siblings_file));
        if (sib.empty()) sib = parse_cpu_list(read_text(base + fallback_file));
        if (sib.empty()) sib = {cpu};
        std::vector<std::uint32_t> unit;
        for (auto s : sib) {
            // Offline siblings are dropped. For example, with 0-3 online and cpu0 listing "0,4",
            // the unit of cpu0 is {0}.
            if (online.count(s)) unit.push_back(s);
        }
        if (unit.empty()) unit = {cpu};
        if (!seen[unit]) {
            seen[unit] = true;
            units.push_back(unit);
        }
    }
    return units;
}

// Returns the number after a /proc/meminfo name (the key includes the colon) in the file's kB.
// Returns 0 when the file or key is missing.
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
    // A little-endian 32-bit read, so the caller must keep at + 3 inside b. The top byte is
    // widened first so that the shift by 24 stays unsigned.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

// ---- firmware ----
std::uint32_t LinuxFirmware::get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                       std::span<std::uint8_t> buffer) {
    if (provider != kFirmwareProviderRsmb || table_id != 0) {
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    std::vector<std::uint8_t> table;
    errno = 0;
    if (!read_file(dir_ + "/DMI", &table)) {
        set_last_error(errno_to_win32(errno));
        return 0;
    }
    // The version comes from the entry point: "_SM3_" (3.x: major 7, minor 8, docrev 9) or
    // "_SM_" (2.x: major 6, minor 7, BCD revision at 0x1E). Without it the version reads 0.0.
    std::uint8_t major = 0, minor = 0, revision = 0;
    std::vector<std::uint8_t> ep;
    if (read_file(dir_ + "/smbios_entry_point", &ep)) {
        if (ep.size() >= 10 && std::memcmp(ep.data(), "_SM3_", 5) == 0) {
            major = ep[7];
            minor = ep[8];
            revision = ep[9];
        } else if (ep.size() >= 0x1F && std::memcmp(ep.data(), "_SM_", 4) == 0) {
            major = ep[6];
            minor = ep[7];
            revision = ep[0x1E];
        }
    }
    // When build_raw_smbios yields nothing, the failure is reported as invalid data.
    auto raw = build_raw_smbios(major, minor, revision, table);
    if (!raw) {
        set_last_error(kErrorInvalidData);
        return 0;
    }
    return reply_with_size(*raw, buffer);
}

// ---- memory ----
bool LinuxMemory::global_memory_status_ex(MemoryStatusEx* status) {
    // The caller must set length to the structure size first.
    if (status == nullptr || status->length != kMemoryStatusExSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) {
        set_last_error(errno_to_win32(errno));
        return false;
    }
    // sysinfo counts memory in units of mem_unit bytes, and a zero unit is taken as 1.
    const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->total_phys = std::uint64_t{si.totalram} * unit;
    const std::uint64_t available_kib = meminfo_kib("MemAvailable:");
    // MemAvailable counts reclaimable page cache. Without that key, meminfo_kib gives 0 and
    // sysinfo's free RAM is used instead.
    status->avail_phys = available_kib ? available_kib * 1024 : std::uint64_t{si.freeram} * unit;
    status->total_page_file = status->total_phys + std::uint64_t{si.totalswap} * unit;
    status->avail_page_file = status->avail_phys + std::uint64_t{si.freeswap} * unit;
    status->total_virtual = 0x7FFFFFFE0000ull;  // the user address space of a 64-bit process
    status->avail_virtual = status->total_virtual;
    status->avail_extended_virtual = 0;
    // The percentage in use: 16 GiB total with 4 GiB available gives 100 - 25 = 75. A zero total
    // gives 0.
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
    // An empty buffer asks only for the size. The bytes are then read into a buffer of that size.
    // A different count on the second call, or a table shorter than the raw header, counts as
    // invalid data.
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
    // The structure table's length is at byte 4 of the raw header. The walk stops at that length
    // or at the end of the bytes read, whichever comes first.
    const std::uint64_t end = std::min<std::uint64_t>(raw.size(), kRawSmbiosHeaderSize + length);
    std::uint64_t kib = 0;
    std::uint64_t at = kRawSmbiosHeaderSize;
    while (at + 4 <= end) {
        const std::uint8_t type = raw[at];
        const std::uint8_t len = raw[at + 1];
        // Each structure needs at least its 4-byte header and must fit. A malformed one ends the
        // walk, keeping the sum so far.
        if (len < 4 || at + len > end) break;
        if (type == 17 && len >= 14) {
            // The size word is at offset 12, and 0 and 0xFFFF add nothing. 0x7FFF defers to the
            // 32-bit extended size in MiB at offset 28, with its top bit masked. Otherwise bit 15
            // set means KiB and clear means MiB. For example, 0x2000 adds 8192 * 1024 KiB and
            // 0x8200 adds 512 KiB.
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
    // A table with no usable memory-device size fails, so success never reports 0.
    if (kib == 0) {
        set_last_error(kErrorInvalidData);
        return false;
    }
    *total_kib = kib;
    return true;
}

// ---- processor ----
CpuidRegs LinuxProcessor::cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    // On other architectures the registers are returned as CpuidRegs default-constructs them.
    CpuidRegs r;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

bool LinuxProcessor::get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                                          std::uint32_t* length) {
    if (length == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // kRelationAll gives all core records followed by all package records. Each set uses the newer
    // sysfs list, with the older one as fallback.
    if (relation == kRelationProcessorCore || relation == kRelationAll) {
        auto r = build_processor_records(kRelationProcessorCore, units_of(dir_, "core_cpus_list", "thread_siblings_list"));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    if (relation == kRelationProcessorPackage || relation == kRelationAll) {
        auto r = build_processor_records(kRelationProcessorPackage, units_of(dir_, "package_cpus_list", "core_siblings_list"));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    if (relation != kRelationProcessorCore && relation != kRelationProcessorPackage && relation != kRelationAll) {
        set_last_error(kErrorNotSupported);  // caches, NUMA nodes and groups are not described here
        return false;
    }
    // The writable buffer is cut to the caller's stated length.
    return reply_or_insufficient_buffer(bytes, buffer.first(std::min<std::size_t>(*length, buffer.size())), length);
}

std::uint32_t LinuxProcessor::get_active_processor_count(std::uint16_t group) {
    const auto cpus = online_cpus(dir_);
    if (group == kAllProcessorGroups) return static_cast<std::uint32_t>(cpus.size());
    std::uint32_t n = 0;
    // Group g holds processors 64g to 64g+63. With 0-79 online, group 1 counts 16, and an empty
    // group fails with 0.
    for (auto c : cpus) n += (c / 64 == group) ? 1 : 0;
    if (n == 0) set_last_error(kErrorInvalidParameter);
    return n;
}

void LinuxProcessor::get_system_info(SystemInfo* info) {
    *info = SystemInfo{};
    info->processor_architecture = kProcessorArchitectureAmd64;
    const long page = sysconf(_SC_PAGESIZE);
    info->page_size = page > 0 ? static_cast<std::uint32_t>(page) : 4096;
    info->minimum_application_address = 0x10000;
    info->maximum_application_address = 0x7FFFFFFEFFFF;
    // Like Windows, the processors of the calling thread's group (here: group 0).
    for (auto c : online_cpus(dir_)) {
        // Processors from 64 up lie outside group 0 and outside the 64-bit mask.
        if (c < 64) {
            info->active_processor_mask |= std::uint64_t{1} << c;
            ++info->number_of_processors;
        }
    }
    info->processor_type = 8664;
    info->allocation_granularity = 65536;
    const CpuidRegs r = cpuid(1, 0);
    // From CPUID leaf 1 eax, the level is base family plus extended family. The revision is
    // (extended model << 4 | model) << 8 | stepping. For example, eax 0x000906EA gives level 6 and
    // revision 0x9E0A.
    info->processor_level = static_cast<std::uint16_t>(((r.eax >> 8) & 0xF) + ((r.eax >> 20) & 0xFF));
    info->processor_revision = static_cast<std::uint16_t>((((r.eax >> 4) & 0xF) | ((r.eax >> 12) & 0xF0)) << 8 | (r.eax & 0xF));
}

// ---- power, random ----
bool LinuxPower::get_system_power_status(SystemPowerStatus* status) {
    *status = SystemPowerStatus{kAcLineOnline, kBatteryFlagNoSystemBattery, kBatteryPercentUnknown, 0,
                                kBatteryLifeUnknown, kBatteryLifeUnknown};
    return true;
}

bool LinuxRandom::process_prng(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // getrandom may return fewer bytes than asked, so the loop resumes at done. With flags 0
        // it blocks until the kernel pool is ready. An empty buffer returns true without a call.
        const ssize_t n = getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_last_error(errno_to_win32(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zorvan::win::linux_backend
