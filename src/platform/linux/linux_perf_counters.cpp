#include "platform/linux/linux_perf_counters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

namespace {

using Source = LinuxPerfCounters::Source;

struct KnownCounter {
    const char16_t* path;
    Source source;
};

constexpr std::array<KnownCounter, 4> kKnownCounters = {{
    {u"\\processor information(_total)\\% processor time", Source::ProcessorTime},
    {u"\\processor information(_total)\\processor frequency", Source::Frequency},
    {u"\\processor information(_total)\\% processor performance", Source::Performance},
    {u"\\thermal zone information(*)\\high precision temperature", Source::ThermalZones},
}};
constexpr std::array<const char16_t*, 2> kKnownObjects = {u"\\processor information(", u"\\thermal zone information("};

// Tenths of kelvin of 0 °C: thermal zones report millidegrees Celsius.
constexpr double kZeroCelsiusTenthsKelvin = 2731.5;

constexpr std::string_view kCpuStatDir = "/sys/devices/system/cpu";
constexpr std::string_view kThermalDir = "/sys/class/thermal";
// /proc/stat grows with the processors and interrupts of the machine: room for large ones.
constexpr std::size_t kStatCap = std::size_t{4} * 1024 * 1024;

// A file holding one whole number (sysfs style, possibly signed), or none.
std::optional<std::int64_t> read_number(const SysRoot& root, const std::string& path) {
    const auto text = root.read_text(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::int64_t v = 0;
    if (!(in >> v)) return std::nullopt;
    return v;
}

// The folder's entries named prefix followed by a number, in number order, as machine paths.
std::vector<std::string> numbered_entries(const SysRoot& root, std::string_view dir, std::string_view prefix) {
    std::vector<std::pair<std::uint64_t, std::string>> found;
    const auto names = root.list(dir);
    if (!names) return {};
    for (const std::string& name : *names) {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        found.emplace_back(std::stoull(digits), std::string(dir) + "/" + name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& [n, path] : found) out.push_back(std::move(path));
    return out;
}

// The summary line of /proc/stat: "cpu  user nice system idle iowait irq softirq steal guest
// guest_nice" in clock ticks. Guest time is already inside user and nice; idle and iowait are
// the time nothing ran.
std::optional<CpuTimes> read_cpu_times(const SysRoot& root) {
    const auto text = root.read_text("/proc/stat", kStatCap);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "cpu ") != 0) continue;
        std::istringstream fields(line.substr(4));
        std::array<std::uint64_t, 8> t{};
        std::size_t n = 0;
        while (n < t.size() && fields >> t[n]) ++n;
        if (n < 4) return std::nullopt;  // not even user, nice, system and idle
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < n; ++i) total += t[i];
        return CpuTimes{total, t[3] + t[4]};
    }
    return std::nullopt;
}

// The nominal clock of one processor in kHz: the base frequency its driver states, else the
// highest frequency that is not a boost frequency. None where the kernel has no cpufreq.
std::optional<std::uint64_t> nominal_khz(const SysRoot& root, const std::string& cpufreq, bool boost_switch) {
    for (const char* stated : {"/base_frequency", "/amd_pstate_nominal_freq"}) {
        if (auto khz = read_number(root, cpufreq + stated); khz && *khz > 0) return static_cast<std::uint64_t>(*khz);
    }
    // acpi-cpufreq lists the frequencies of its performance states; boost states are kept apart
    // (scaling_boost_frequencies), except Intel's turbo state, listed as the base plus 1 MHz.
    if (const auto list = root.read_text(cpufreq + "/scaling_available_frequencies")) {
        std::istringstream in(*list);
        std::vector<std::uint64_t> khz;
        for (std::uint64_t f = 0; in >> f;) khz.push_back(f);
        std::sort(khz.rbegin(), khz.rend());
        if (khz.size() >= 2 && khz[0] == khz[1] + 1000) return khz[1];
        if (!khz.empty() && khz[0] > 0) return khz[0];
    }
    // Without a boost switch the highest clock the driver knows is the nominal one.
    if (!boost_switch) {
        if (auto khz = read_number(root, cpufreq + "/cpuinfo_max_freq"); khz && *khz > 0) {
            return static_cast<std::uint64_t>(*khz);
        }
    }
    return std::nullopt;
}

// The processors' clocks: the mean nominal clock in MHz, and the current clock in per cent of
// the nominal one over the processors that tell both.
struct Clocks {
    std::optional<double> nominal_mhz;
    std::optional<double> performance_pct;
};

Clocks read_clocks(const SysRoot& root) {
    const bool boost_switch = root.exists(std::string(kCpuStatDir) + "/cpufreq/boost");
    double nominal_sum = 0;
    std::size_t nominal_count = 0;
    double current_sum = 0;
    double paired_nominal_sum = 0;
    for (const std::string& cpu : numbered_entries(root, kCpuStatDir, "cpu")) {
        const auto nominal = nominal_khz(root, cpu + "/cpufreq", boost_switch);
        if (!nominal) continue;
        nominal_sum += static_cast<double>(*nominal);
        ++nominal_count;
        if (auto current = read_number(root, cpu + "/cpufreq/scaling_cur_freq"); current && *current > 0) {
            current_sum += static_cast<double>(*current);
            paired_nominal_sum += static_cast<double>(*nominal);
        }
    }
    Clocks c;
    if (nominal_count > 0) c.nominal_mhz = nominal_sum / static_cast<double>(nominal_count) / 1000.0;
    if (paired_nominal_sum > 0) c.performance_pct = current_sum / paired_nominal_sum * 100.0;
    return c;
}

// Every thermal zone with its reading; a zone whose temperature cannot be read stays in the
// list with invalid data, as a counter instance that has no value.
std::vector<CounterItem> read_zones(const SysRoot& root) {
    std::vector<CounterItem> zones;
    for (const std::string& zone : numbered_entries(root, kThermalDir, "thermal_zone")) {
        CounterItem item{std::string(path_name(zone)), kPdhCstatusInvalidData, 0.0};
        if (auto millidegrees = read_number(root, zone + "/temp")) {
            item.c_status = kPdhCstatusValidData;
            item.value = static_cast<double>(*millidegrees) / 100.0 + kZeroCelsiusTenthsKelvin;
        }
        zones.push_back(std::move(item));
    }
    return zones;
}

bool is_percentage(Source source) { return source == Source::ProcessorTime || source == Source::Performance; }

}  // namespace

std::uint32_t LinuxPerfCounters::open_query(const char16_t*, std::uint64_t, PdhQuery* query) {
    std::lock_guard lock(mutex_);
    if (query == nullptr) return kPdhInvalidArgument;
    *query = queries_.open(HandleKind::CounterQuery);
    return 0;
}

OpenHandles LinuxPerfCounters::open_handles() const {
    std::lock_guard lock(mutex_);
    return queries_.open_handles();
}

std::uint32_t LinuxPerfCounters::add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t,
                                                     PdhCounter* counter) {
    std::lock_guard lock(mutex_);
    Query* q = queries_.find(query, HandleKind::CounterQuery);
    if (q == nullptr) return kPdhInvalidHandle;
    if (path == nullptr || counter == nullptr) return kPdhInvalidArgument;
    const std::u16string wanted = base::ascii_lower(std::u16string(path));
    const auto known = std::find_if(kKnownCounters.begin(), kKnownCounters.end(),
                                    [&](const KnownCounter& k) { return wanted == k.path; });
    if (known == kKnownCounters.end()) {
        const bool object = std::any_of(kKnownObjects.begin(), kKnownObjects.end(),
                                        [&](const char16_t* o) { return wanted.starts_with(o); });
        return object ? kPdhCstatusNoCounter : kPdhCstatusNoObject;
    }
    bool present = false;
    switch (known->source) {
        case Source::ProcessorTime: present = read_cpu_times(root_).has_value(); break;
        case Source::Frequency: present = read_clocks(root_).nominal_mhz.has_value(); break;
        case Source::Performance: present = read_clocks(root_).performance_pct.has_value(); break;
        case Source::ThermalZones: present = !read_zones(root_).empty(); break;
    }
    if (!present) return kPdhCstatusNoCounter;
    q->sources[static_cast<std::size_t>(known->source)] = true;
    *counter = counters_.open(HandleKind::Counter, Counter{query, known->source});
    return 0;
}

std::uint32_t LinuxPerfCounters::collect_query_data(PdhQuery query) {
    std::lock_guard lock(mutex_);
    Query* q = queries_.find(query, HandleKind::CounterQuery);
    if (q == nullptr) return kPdhInvalidHandle;
    const auto reads = [q](Source source) { return q->sources[static_cast<std::size_t>(source)]; };
    if (std::none_of(q->sources.begin(), q->sources.end(), [](bool b) { return b; })) return kPdhNoData;
    if (reads(Source::ProcessorTime)) {
        // A rate: the share of the ticks between this collection and the one before.
        const auto now = read_cpu_times(root_);
        q->busy_pct.reset();
        if (now && q->times && now->total > q->times->total && now->idle >= q->times->idle) {
            const double total = static_cast<double>(now->total - q->times->total);
            const double idle = static_cast<double>(now->idle - q->times->idle);
            q->busy_pct = std::clamp((total - idle) / total * 100.0, 0.0, 100.0);
        }
        q->times = now;
    }
    if (reads(Source::Frequency) || reads(Source::Performance)) {
        const Clocks clocks = read_clocks(root_);
        q->nominal_mhz = clocks.nominal_mhz;
        q->performance_pct = clocks.performance_pct;
    }
    if (reads(Source::ThermalZones)) q->zones = read_zones(root_);
    ++q->collections;
    return 0;
}

std::optional<double> LinuxPerfCounters::value_of(const Query& query, Source source) const {
    if (query.collections == 0) return std::nullopt;
    switch (source) {
        case Source::ProcessorTime: return query.busy_pct;
        case Source::Frequency: return query.nominal_mhz;
        case Source::Performance: return query.performance_pct;
        case Source::ThermalZones: return std::nullopt;  // many instances: read as an array
    }
    return std::nullopt;
}

std::uint32_t LinuxPerfCounters::get_formatted_counter_value(PdhCounter counter, std::uint32_t format,
                                                             std::uint32_t* type, PdhFmtCounterValue* value) {
    std::lock_guard lock(mutex_);
    const Counter* c = counters_.find(counter, HandleKind::Counter);
    if (c == nullptr) return kPdhInvalidHandle;
    if (value == nullptr) return kPdhInvalidArgument;
    const Query* q = queries_.find(c->query, HandleKind::CounterQuery);
    if (type) *type = 0;
    *value = PdhFmtCounterValue{};
    std::optional<double> v = q ? value_of(*q, c->source) : std::nullopt;
    if (!v) {
        value->c_status = kPdhCstatusInvalidData;
        return kPdhInvalidData;
    }
    // Percentages are capped at 100 unless the caller asks for the raw figure.
    if (is_percentage(c->source) && (format & kPdhFmtNoCap100) == 0) v = std::min(*v, 100.0);
    value->c_status = kPdhCstatusValidData;
    if (format & kPdhFmtDouble) {
        value->double_value = *v;
    } else if (format & kPdhFmtLarge) {
        value->large_value = std::llround(*v);
    } else if (format & kPdhFmtLong) {
        value->long_value = static_cast<std::int32_t>(std::lround(*v));
    } else {
        return kPdhInvalidArgument;
    }
    return 0;
}

std::uint32_t LinuxPerfCounters::get_formatted_counter_array(PdhCounter counter, std::uint32_t,
                                                             std::uint32_t* buffer_size, std::uint32_t* item_count,
                                                             std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    const Counter* c = counters_.find(counter, HandleKind::Counter);
    if (c == nullptr) return kPdhInvalidHandle;
    if (buffer_size == nullptr || item_count == nullptr) return kPdhInvalidArgument;
    const Query* q = queries_.find(c->query, HandleKind::CounterQuery);
    if (q == nullptr || q->collections == 0) return kPdhInvalidData;
    std::vector<CounterItem> items;
    if (c->source == Source::ThermalZones) {
        items = q->zones;
    } else {
        const auto v = value_of(*q, c->source);
        items.push_back({"_Total", v ? kPdhCstatusValidData : kPdhCstatusInvalidData, v.value_or(0.0)});
    }
    return counter_array_reply(items, buffer_size, item_count, buffer);
}

std::uint32_t LinuxPerfCounters::close_query(PdhQuery query) {
    std::lock_guard lock(mutex_);
    if (!queries_.close(query, HandleKind::CounterQuery)) return kPdhInvalidHandle;
    counters_.close_if([query](const auto& entry) { return entry.value.query == query; });
    return 0;
}

}  // namespace zorvan::win::linux_backend
