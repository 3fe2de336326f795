/*
 * Answers processor queries from the topology under the root and from the native CPUID
 * instruction. online_cpus is the one source of processor numbers for every method. units_of
 * groups those numbers into cores or packages through each processor's sysfs siblings list. Those
 * groups become the records of the extended logical processor query. The active count and the
 * system info count the same online list, by groups of 64.
 */
#include "platform/linux/linux_processor.hpp"

#include <unistd.h>

#include <algorithm>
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

constexpr std::string_view kCpuDir = "/sys/devices/system/cpu";

// The first line of a sysfs file, empty when it cannot be read.
std::string first_line(const SysRoot& root, const std::string& path) {
    auto text = root.read_text(path);
    if (!text) return {};
    const std::string& s = *text;
    // With no newline the whole text is kept, and an unreadable file gives an empty string, which
    // parses to no processors.
    return s.substr(0, s.find('\n'));
}

// Parses a sysfs CPU list such as "0-3,8,10-11".
std::vector<std::uint32_t> parse_cpu_list(const std::string& text) {
    std::vector<std::uint32_t> out;
    std::stringstream ss(text);
    std::string part;
    // Each comma piece is one number or a range, so "0-3,8,10-11" yields 0, 1, 2, 3, 8, 10 and 11.
    while (std::getline(ss, part, ',')) {
        if (part.empty()) continue;
        try {
            auto dash = part.find('-');
            // stoul throws on a piece that does not start with a number, and the catch below skips
            // that piece.
            std::uint32_t a = static_cast<std::uint32_t>(std::stoul(part.substr(0, dash)));
            std::uint32_t b =
                dash == std::string::npos ? a : static_cast<std::uint32_t>(std::stoul(part.substr(dash + 1)));
            // A reversed range such as "5-3" adds nothing. The 65536 cap bounds the loop, so a
            // huge upper end cannot loop forever or wrap c.
            for (std::uint32_t c = a; c <= b && c < 65536; ++c) out.push_back(c);
        } catch (...) {
            continue;  // a malformed piece is left out
        }
    }
    return out;
}

// Online logical processors: the kernel's online list, else the cpuN folders under the root.
// Only the machine itself ("/") may fall back on the count the C library reports: a fixture
// root without either describes a machine whose processors are unknown, not this one's.
std::vector<std::uint32_t> online_cpus(const SysRoot& root) {
    // The kernel's own list wins; the folder scan runs only when it is missing or yields nothing.
    auto cpus = parse_cpu_list(first_line(root, std::string(kCpuDir) + "/online"));
    if (!cpus.empty()) return cpus;
    if (auto names = root.list(kCpuDir)) {
        for (const std::string& name : *names) {
            // Only "cpu" followed by one to five digits is taken, which skips cpufreq and cpuidle
            // and keeps stoul within range.
            if (name.size() > 3 && name.starts_with("cpu") &&
                name.find_first_not_of("0123456789", 3) == std::string::npos && name.size() <= 8) {
                cpus.push_back(static_cast<std::uint32_t>(std::stoul(name.substr(3))));
            }
        }
        std::sort(cpus.begin(), cpus.end());
    }
    // The C library count describes the running machine, so a fixture root that matched nothing
    // keeps an empty list.
    if (cpus.empty() && root.root() == "/") {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < n; ++i) cpus.push_back(static_cast<std::uint32_t>(i));
    }
    return cpus;
}

// Groups the online processors by the sysfs list that names their siblings (core or package).
std::vector<std::vector<std::uint32_t>> units_of(const SysRoot& root, const char* siblings_file,
                                                 const char* fallback_file) {
    // Iterating the sorted set makes each unit appear in the order of its lowest online processor.
    std::map<std::vector<std::uint32_t>, bool> seen;
    std::vector<std::vector<std::uint32_t>> units;
    std::set<std::uint32_t> online;
    for (auto c : online_cpus(root)) online.insert(c);
    for (std::uint32_t cpu : online) {
        const std::string base = std::string(kCpuDir) + "/cpu" + std::to_string(cpu) + "/topology/";
        auto sib = parse_cpu_list(first_line(root, base + siblings_file));
        // The second file name is tried only when the first is missing or empty; a processor with
        // neither forms a unit of itself.
        if (sib.empty()) sib = parse_cpu_list(first_line(root, base + fallback_file));
        if (sib.empty()) sib = {cpu};
        std::vector<std::uint32_t> unit;
        for (auto s : sib) {
            // Offline siblings are dropped. With cpu0 and cpu2 listing "0,2" and cpu1 and cpu3
            // listing "1,3", the units are {0,2} then {1,3}. The seen map keeps the second listing
            // of each unit from being added again.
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

}  // namespace

CpuidRegs LinuxProcessor::cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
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
    // A null length fails before any sysfs reading.
    if (length == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // For kRelationAll the core records come first and the package records follow in the same
    // reply.
    if (relation == kRelationProcessorCore || relation == kRelationAll) {
        auto r =
            build_processor_records(kRelationProcessorCore, units_of(root_, "core_cpus_list", "thread_siblings_list"));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    if (relation == kRelationProcessorPackage || relation == kRelationAll) {
        auto r = build_processor_records(kRelationProcessorPackage,
                                         units_of(root_, "package_cpus_list", "core_siblings_list"));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    // An unsupported relation built no bytes above, so this check only has to reject it.
    if (relation != kRelationProcessorCore && relation != kRelationProcessorPackage && relation != kRelationAll) {
        set_last_error(kErrorNotSupported);  // caches, NUMA nodes and groups are not described here
        return false;
    }
    // The writable bytes are the smaller of the caller's stated length and the span, so a length
    // larger than the buffer cannot reach past it.
    return reply_or_insufficient_buffer(bytes, buffer.first(std::min<std::size_t>(*length, buffer.size())), length);
}

std::uint32_t LinuxProcessor::get_active_processor_count(std::uint16_t group) {
    std::uint32_t n = 0;
    // Processor c belongs to group c / 64, so processor 70 counts only for group 1 or for all
    // groups. A group with no online processors returns 0 and sets kErrorInvalidParameter.
    for (auto c : online_cpus(root_)) n += (group == kAllProcessorGroups || c / 64 == group) ? 1 : 0;
    if (n == 0) set_last_error(kErrorInvalidParameter);
    return n;
}

void LinuxProcessor::get_system_info(SystemInfo* info) {
    *info = SystemInfo{};
    info->processor_architecture = kProcessorArchitectureAmd64;
    const long page = sysconf(_SC_PAGESIZE);
    // If sysconf fails and returns -1, the page size falls back to 4096.
    info->page_size = page > 0 ? static_cast<std::uint32_t>(page) : 4096;
    info->minimum_application_address = 0x10000;
    info->maximum_application_address = 0x7FFFFFFEFFFF;
    // Like Windows, the processors of the calling thread's group (here: group 0).
    for (auto c : online_cpus(root_)) {
        // Processors 64 and above belong to later groups, and the mask could not hold their bits
        // anyway.
        if (c < 64) {
            info->active_processor_mask |= std::uint64_t{1} << c;
            ++info->number_of_processors;
        }
    }
    info->processor_type = 8664;
    info->allocation_granularity = 65536;
    const CpuidRegs r = cpuid(1, 0);
    // Leaf 1 EAX: the level adds bits 8–11 to bits 20–27. The revision puts bits 4–7 and bits
    // 16–19 into its high byte, as low and high nibble, and puts bits 0–3 into its low byte.
    info->processor_level = static_cast<std::uint16_t>(((r.eax >> 8) & 0xF) + ((r.eax >> 20) & 0xFF));
    info->processor_revision =
        static_cast<std::uint16_t>((((r.eax >> 4) & 0xF) | ((r.eax >> 12) & 0xF0)) << 8 | (r.eax & 0xF));
}

}  // namespace zorvan::win::linux_backend
