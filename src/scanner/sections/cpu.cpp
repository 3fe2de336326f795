/*
 * Builds the report's cpu record from several sources. CPUID gives the vendor from leaf 0, the
 * brand from the extended leaves when they exist, and the base and maximum clocks from leaf 0x16.
 * GetLogicalProcessorInformationEx gives the core count, and the active processor count gives the
 * threads. The registry supplies fallbacks: ProcessorNameString when there is no brand, and "~MHz"
 * when CPUID has no base clock. The section fails only when neither a name nor a core count could
 * be found.
 */
#include "scanner/sections/cpu.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/le_bytes.hpp"
#include "platform/processor_records.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kCpuNameLimit = 256;
constexpr std::size_t kVendorLimit = 64;
constexpr std::uint32_t kLeafVendor = 0x0;
// The eax of this leaf holds the highest extended leaf, and it gates the brand leaves.
constexpr std::uint32_t kLeafExtendedMax = 0x80000000;
constexpr std::uint32_t kLeafBrandFirst = 0x80000002;
constexpr std::uint32_t kLeafBrandLast = 0x80000004;
constexpr std::uint32_t kLeafFrequency = 0x16;

// Appends the lowest byte first, so 0x04030201 adds 01 02 03 04, the order in which CPUID
// registers spell text.
void append_register(std::vector<std::uint8_t>& out, std::uint32_t reg) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(reg >> (8 * i)));
}

// Runs of white space become one blank: brand strings are padded and aligned with blanks.
std::string collapse_white_space(std::string_view text) {
    // Leading blanks are dropped because out is still empty, and trailing blanks are dropped
    // because no character follows them. So "  Foo   Bar  " becomes "Foo Bar".
    std::string out;
    bool gap = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        // next_scalar moves pos past one scalar. The substr from start to pos copies that scalar's
        // own bytes unchanged.
        const char32_t c = base::next_scalar(text, pos);
        if (base::is_unicode_white_space(c)) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out.push_back(' ');
        gap = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

// The number of processor records (one per physical core) GetLogicalProcessorInformationEx
// answers; none when the call fails or answers none.
std::optional<std::uint64_t> count_cores(win::Processor& processor) {
    // The first call passes an empty buffer only to learn the length it needs.
    std::uint32_t length = 0;
    (void)processor.get_logical_processor_information_ex(win::kRelationProcessorCore, {},
                                                         &length);  // probe: fails by design
    if (length == 0) return std::nullopt;
    // Records hold 64-bit masks: the buffer is a whole number of 8-byte words.
    std::vector<std::uint8_t> buffer((std::uint64_t{length} + 7) / 8 * 8, 0);
    std::uint32_t returned = length;
    if (!processor.get_logical_processor_information_ex(win::kRelationProcessorCore, buffer, &returned)) {
        return std::nullopt;
    }
    // The walk never goes past the buffer, even when returned claims more.
    const std::uint64_t end = std::min<std::uint64_t>(returned, buffer.size());
    std::uint64_t count = 0;
    namespace record = win::logical_processor_information_ex;
    // The walk steps from record to record by each record's size field. A size of 0 would never
    // advance, so it ends the walk.
    for (std::uint64_t at = 0; at + record::kHeaderSize <= end;) {
        const std::uint32_t size = win::le_u32(buffer, static_cast<std::size_t>(at) + record::kSizeAt);
        if (size == 0) break;
        ++count;
        at += size;
    }
    if (count == 0) return std::nullopt;
    return count;
}

// A number stored as raw bytes: 4 or 8 of them, little-endian.
std::optional<std::uint64_t> little_endian_number(const std::vector<std::uint8_t>& bytes) {
    // Any other width gives none, so the registry value is ignored.
    if (bytes.size() == 4) return win::le_u32(bytes, 0);
    if (bytes.size() == 8) return win::le_u64(bytes, 0);
    return std::nullopt;
}

}  // namespace

// Only 0 bytes at the two ends are cut, and 0s inside the text stay. For example, "\0\0 Abc \0"
// gives "Abc".
std::optional<std::string> cpuid_text(std::vector<std::uint8_t> bytes) {
    std::string text =
        base::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const std::size_t first = text.find_first_not_of('\0');
    if (first == std::string::npos) return std::nullopt;
    // find_last_not_of cannot return npos here, because a non-zero byte was found above.
    text = text.substr(first, text.find_last_not_of('\0') - first + 1);
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::uint64_t> read_registry_mhz(win::Registry& registry) {
    const auto value = read_registry_value(registry, win::kHkeyLocalMachine, kCentralProcessorKey, "~MHz");
    if (!value) return std::nullopt;
    if (const auto* d = std::get_if<RegistryValue::Dword>(&value->value)) return d->value;
    if (const auto* q = std::get_if<RegistryValue::Qword>(&value->value)) return q->value;
    if (const auto* b = std::get_if<RegistryValue::Bytes>(&value->value)) return little_endian_number(b->bytes);
    return std::nullopt;
}

CpuInfo collect_cpu(win::Platform& platform) {
    win::Processor& processor = platform.processor;

    const win::CpuidRegs leaf0 = processor.cpuid(kLeafVendor, 0);
    std::vector<std::uint8_t> vendor_bytes;
    // The vendor text is spread over EBX, EDX, ECX in that order.
    for (std::uint32_t reg : {leaf0.ebx, leaf0.edx, leaf0.ecx}) append_register(vendor_bytes, reg);
    const auto vendor = cpuid_text(std::move(vendor_bytes));

    std::optional<std::string> brand;
    // The brand leaves are read only when the extended maximum reaches the last of them.
    if (processor.cpuid(kLeafExtendedMax, 0).eax >= kLeafBrandLast) {
        std::vector<std::uint8_t> brand_bytes;
        for (std::uint32_t leaf = kLeafBrandFirst; leaf <= kLeafBrandLast; ++leaf) {
            const win::CpuidRegs r = processor.cpuid(leaf, 0);
            for (std::uint32_t reg : {r.eax, r.ebx, r.ecx, r.edx}) append_register(brand_bytes, reg);
        }
        brand = cpuid_text(std::move(brand_bytes));
    }

    std::optional<std::uint64_t> base_mhz;
    std::optional<std::uint64_t> max_mhz;
    // Leaf 0x16 is read only when leaf 0's eax, the highest basic leaf, covers it. Only the low 16
    // bits of eax and ebx hold MHz, and 0 means not reported.
    if (leaf0.eax >= kLeafFrequency) {
        const win::CpuidRegs r = processor.cpuid(kLeafFrequency, 0);
        if (const std::uint32_t base = r.eax & 0xFFFF) base_mhz = base;
        if (const std::uint32_t max = r.ebx & 0xFFFF) max_mhz = max;
    }

    const auto cores = count_cores(processor);
    std::optional<std::uint64_t> threads;
    // An active count of 0 leaves threads unset.
    if (const std::uint32_t active = processor.get_active_processor_count(win::kAllProcessorGroups)) threads = active;
    const auto registry_mhz = read_registry_mhz(platform.registry);

    // The CPUID brand takes priority, and the registry name is read only without it.
    std::optional<std::string> source = brand;
    if (!source)
        source =
            read_registry_text(platform.registry, win::kHkeyLocalMachine, kCentralProcessorKey, "ProcessorNameString");
    std::optional<std::string> name;
    if (source) name = base::clean_text(collapse_white_space(*source), kCpuNameLimit);

    CpuInfo info;
    // Only a missing name together with missing cores is an error. Vendor, threads and clocks
    // alone are not enough for an Ok record.
    if (!name && !cores) {
        info.status = ProbeStatus::Error;
        info.reason = make_reason("CPUID and processor topology unavailable");
        return info;
    }
    info.status = ProbeStatus::Ok;
    info.name = std::move(name);
    if (vendor) info.manufacturer = base::clean_text(*vendor, kVendorLimit);
    info.cores = cores;
    info.threads = threads;
    // A CPUID base clock wins over the registry clock. max_mhz has no fallback.
    info.base_mhz = base_mhz ? base_mhz : registry_mhz;
    info.max_mhz = max_mhz;
    return info;
}

}  // namespace zorvan::scanner
