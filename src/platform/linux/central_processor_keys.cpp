/*
 * Maps /proc/cpuinfo onto the CentralProcessor registry branch. read_cpuinfo groups each
 * "processor" block's model name and clock by processor number. key() and subkeys() both re-read
 * that file on every call and keep no state between calls. key() answers the branch itself and one
 * key per processor number, and subkeys() lists those numbers.
 */
#include "platform/linux/central_processor_keys.hpp"

#include <charconv>
#include <cmath>
#include <map>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

namespace {

// /proc/cpuinfo holds about 2 KiB per logical processor on x86.
constexpr std::size_t kCpuinfoCap = std::size_t{8} * 1024 * 1024;

// Either field stays empty when the processor's block has no such line.
struct CpuinfoEntry {
    std::string model_name;
    std::string mhz;  // "cpu MHz", a decimal such as "2096.019"
};

// Accepts only plain decimal digits filling the whole text: a sign, space, trailing character,
// empty text or a value above 2^32-1 gives none.
std::optional<std::uint32_t> parse_number(std::string_view text) {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Only a trailing '\r' is stripped, besides spaces and tabs at both ends.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The "key : value" blocks of /proc/cpuinfo by their "processor" number.
std::map<std::uint32_t, CpuinfoEntry> read_cpuinfo(const SysRoot& root) {
    std::map<std::uint32_t, CpuinfoEntry> out;
    auto text = root.read_text("/proc/cpuinfo", kCpuinfoCap);
    if (!text) return out;
    // Lines before the first "processor" line are skipped. A "processor" line whose number does
    // not parse drops the fields that follow, until the next valid one.
    std::optional<std::uint32_t> current;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "processor") {
            current = parse_number(value);
            // Creates the entry even when the block has no other lines.
            if (current) out[*current];
        } else if (current && name == "model name") {
            out[*current].model_name = std::string(value);
        } else if (current && name == "cpu MHz") {
            out[*current].mhz = std::string(value);
        }
    }
    return out;
}

// The nominal clock in MHz: cpufreq's base frequency (kHz) when the driver has one, else the
// clock /proc/cpuinfo shows, rounded.
std::optional<std::uint32_t> nominal_mhz(const SysRoot& root, std::uint32_t cpu, const CpuinfoEntry& entry) {
    const std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/base_frequency";
    if (auto khz = root.read_text(path)) {
        // kHz rounded to MHz: 2099600 gives (2099600+500)/1000 = 2100. Values under 500 would
        // round to 0 and fall through to /proc/cpuinfo.
        if (auto v = parse_number(*khz); v && *v >= 500) return (*v + 500) / 1000;
    }
    double mhz = 0;
    const char* begin = entry.mhz.data();
    const auto [end, ec] = std::from_chars(begin, begin + entry.mhz.size(), mhz);
    // The negated comparison also rejects NaN. "2096.019" rounds to 2096.
    if (ec != std::errc() || end != begin + entry.mhz.size() || !(mhz >= 1) || mhz > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(std::lround(mhz));
}

}  // namespace

std::u16string CentralProcessorKeys::prefix() const { return u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor"; }

std::optional<RegValues> CentralProcessorKeys::key(const SysRoot& root, std::u16string_view below) {
    const auto cpus = read_cpuinfo(root);
    // The branch key exists only while /proc/cpuinfo names at least one processor.
    if (below.empty()) return cpus.empty() ? std::nullopt : std::optional<RegValues>(RegValues{});
    const std::string name = base::from_utf16(below);
    const auto number = parse_number(name);
    // Converting back rejects any spelling other than the canonical decimal, such as "01".
    if (!number || std::to_string(*number) != name) return std::nullopt;  // "00" names no key
    const auto it = cpus.find(*number);
    if (it == cpus.end()) return std::nullopt;
    RegValues values;
    if (!it->second.model_name.empty()) put_value(values, u"ProcessorNameString", reg_sz(it->second.model_name));
    // ~MHz is left out when neither source gives a clock.
    if (const auto mhz = nominal_mhz(root, *number, it->second)) put_value(values, u"~MHz", reg_dword(*mhz));
    return values;
}

std::vector<std::u16string> CentralProcessorKeys::subkeys(const SysRoot& root, std::u16string_view below) {
    std::vector<std::u16string> out;
    if (!below.empty()) return out;
    // The map yields numbers in ascending numeric order.
    for (const auto& [number, entry] : read_cpuinfo(root)) out.push_back(base::to_utf16(std::to_string(number)));
    return out;
}

}  // namespace zorvan::win::linux_backend
