/*
 * Gathers the cooling sampler's per-tick readings through the platform's counter, registry, power
 * and file calls. open builds one counter query, adds the processor counters and whichever
 * temperature counter is accepted, reads the nominal clock and the batteries, then collects once.
 * read_tick collects again before formatting any counter, and collected_ is the shared flag that
 * gates every counter read. close releases the query and the battery handles.
 */
#include "scanner/cooling/sampler_sources.hpp"

#include "base/text.hpp"

namespace zorvan::scanner {

void SamplerSources::add_counter(const char* path, Counter* counter) {
    const std::u16string wide = base::encode_wide(path);
    win::PdhCounter handle = 0;
    // A non-zero status leaves the counter untouched, so added stays false and every later read of
    // it yields nothing.
    if (platform_.perf.add_english_counter(query_, wide.c_str(), 0, &handle) == 0) *counter = Counter{handle, true};
}

void SamplerSources::open() {
    win::PdhQuery query = 0;
    if (platform_.perf.open_query(nullptr, 0, &query) == 0) query_ = query;
    // Without a query no counter is added and temperature_kind_ stays None, but the registry clock
    // and the batteries are still read.
    if (query_ != 0) {
        add_counter(kPerformanceCounterPath, &performance_);
        add_counter(kFrequencyCounterPath, &frequency_);
        add_counter(kProcessorTimeCounterPath, &processor_time_);
        add_counter(kHighPrecisionTemperaturePath, &temperature_);
        // The high-precision counter is tried first and the plain one only when it is refused;
        // temperature_kind_ records which one succeeded so hottest_zone_celsius reads the zone
        // values the right way.
        if (temperature_.added) {
            temperature_kind_ = TemperatureCounter::HighPrecision;
        } else {
            add_counter(kTemperaturePath, &temperature_);
            if (temperature_.added) temperature_kind_ = TemperatureCounter::Plain;
        }
    }
    mhz_base_ = registry_mhz(read_registry_value(platform_.registry, win::kHkeyLocalMachine, kProcessorKey, "~MHz"));
    batteries_ = open_system_batteries(platform_);
    // A failed first collection only means the first tick's rates have nothing to compare with.
    if (query_ != 0) (void)platform_.perf.collect_query_data(query_);
}

std::optional<double> SamplerSources::read_value(const Counter& counter, std::uint32_t format) const {
    // Nothing is read from a counter that was never added, or when this tick's collection failed.
    if (!counter.added || !collected_) return std::nullopt;
    win::PdhFmtCounterValue value;
    const std::uint32_t status = platform_.perf.get_formatted_counter_value(counter.handle, format, nullptr, &value);
    return counter_double(status, value);
}

std::optional<double> SamplerSources::read_temperature() const {
    if (temperature_kind_ == TemperatureCounter::None || !collected_) return std::nullopt;
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    // The first call passes no buffer, only to learn the needed size; any status but more-data, or
    // a zero size, means no reading.
    if (platform_.perf.get_formatted_counter_array(temperature_.handle, win::kPdhFmtDouble, &size, &count, {}) !=
            win::kPdhMoreData ||
        size == 0) {
        return std::nullopt;
    }
    // Zero-filled and a whole number of 8-byte words, so the records' doubles are aligned.
    std::vector<std::uint8_t> buffer((std::uint64_t{size} + 7) / 8 * 8, 0);
    std::uint32_t filled = size;
    if (platform_.perf.get_formatted_counter_array(temperature_.handle, win::kPdhFmtDouble, &filled, &count, buffer) !=
        0) {
        return std::nullopt;
    }
    return hottest_zone_celsius(buffer, count, temperature_kind_);
}

TickReadings SamplerSources::read_tick() {
    TickReadings r;
    // Collection must come first, because read_value and read_temperature check collected_. A
    // failed collection empties every counter field of this tick, while power and battery values
    // are still read.
    collected_ = query_ != 0 && platform_.perf.collect_query_data(query_) == 0;

    win::SystemPowerStatus power;
    const bool power_ok = platform_.power.get_system_power_status(&power);
    const PowerFlags flags = power_flags(power_ok, power);
    r.on_ac = flags.on_ac;
    r.saver = flags.saver;

    r.performance_pct = valid_performance(read_value(performance_, win::kPdhFmtDouble | win::kPdhFmtNoCap100));
    // The registry clock, when present, wins; the frequency counter is read only when mhz_base_ is
    // empty.
    r.base_mhz = valid_base_mhz(mhz_base_ ? mhz_base_ : read_value(frequency_, win::kPdhFmtDouble));
    r.busy_pct = busy_share(read_value(processor_time_, win::kPdhFmtDouble));
    r.temp_c = read_temperature();
    r.power_w = battery_discharge_watts(platform_.files, batteries_);
    return r;
}

void SamplerSources::close() {
    if (query_ != 0) {
        (void)platform_.perf.close_query(query_);  // the query is gone either way; nothing to retry
        // Zeroing query_ and clearing batteries_ make a second call, such as the destructor's
        // after an explicit close, do nothing.
        query_ = 0;
    }
    for (const SystemBattery& battery : batteries_) (void)platform_.files.close_handle(battery.handle);
    batteries_.clear();
}

}  // namespace zorvan::scanner
