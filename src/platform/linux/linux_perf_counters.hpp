#pragma once
// The performance counters of the Linux backend, answered from the kernel's own figures, every
// file read through the backend's root folder:
//   \Processor Information(_Total)\% Processor Time        the busy share of all processors
//                                                          between the last two collections
//                                                          (/proc/stat)
//   \Processor Information(_Total)\Processor Frequency     the nominal clock in MHz (cpufreq)
//   \Processor Information(_Total)\% Processor Performance the processors' current clock over
//                                                          their nominal clock, in per cent
//   \Thermal Zone Information(*)\High Precision Temperature every thermal zone, in tenths of
//                                                          kelvin (/sys/class/thermal)
// A counter whose source this machine lacks cannot be added (PDH_CSTATUS_NO_COUNTER); any other
// path names an object that does not exist here (PDH_CSTATUS_NO_OBJECT).
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/counter_array.hpp"
#include "platform/handle_table.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// Clock ticks since boot of all processors together: in all, and spent idle.
struct CpuTimes {
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
};

class LinuxPerfCounters final : public PerfCounters {
public:
    explicit LinuxPerfCounters(const SysRoot& root) : root_(root) {}

    std::uint32_t open_query(const char16_t* data_source, std::uint64_t user_data, PdhQuery* query) override;
    std::uint32_t add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t user_data,
                                      PdhCounter* counter) override;
    std::uint32_t collect_query_data(PdhQuery query) override;
    std::uint32_t get_formatted_counter_value(PdhCounter counter, std::uint32_t format, std::uint32_t* type,
                                              PdhFmtCounterValue* value) override;
    std::uint32_t get_formatted_counter_array(PdhCounter counter, std::uint32_t format, std::uint32_t* buffer_size,
                                              std::uint32_t* item_count, std::span<std::uint8_t> buffer) override;
    std::uint32_t close_query(PdhQuery query) override;
    // Queries opened and not closed (their counters close with them).
    OpenHandles open_handles() const;

    enum class Source { ProcessorTime, Frequency, Performance, ThermalZones };

private:
    // What the last collection of a query found, per source; none where it found nothing.
    struct Query {
        std::array<bool, 4> sources{};  // by Source: whether a counter of the query reads it
        std::size_t collections = 0;
        std::optional<CpuTimes> times;
        std::optional<double> busy_pct;
        std::optional<double> nominal_mhz;
        std::optional<double> performance_pct;
        std::vector<CounterItem> zones;
    };
    struct Counter {
        PdhQuery query = 0;
        Source source = Source::ProcessorTime;
    };

    // The counter's value after the last collection, or none (invalid data).
    std::optional<double> value_of(const Query& query, Source source) const;

    const SysRoot& root_;
    mutable std::mutex mutex_;
    HandleTable<Query> queries_;
    HandleTable<Counter> counters_;
};

}  // namespace zorvan::win::linux_backend
