#pragma once
// What the cooling sampler reads from, opened once before its first tick: the counter query
// with its four counters, the registry's nominal clock and the system batteries. Closed once at
// its end, or by the destructor when the sampler fails half-way.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win.hpp"
#include "scanner/cooling/cooling_batteries.hpp"
#include "scanner/cooling/readings.hpp"

namespace zorvan::scanner {

inline constexpr const char* kPerformanceCounterPath = "\\Processor Information(_Total)\\% Processor Performance";
inline constexpr const char* kFrequencyCounterPath = "\\Processor Information(_Total)\\Processor Frequency";
inline constexpr const char* kProcessorTimeCounterPath = "\\Processor Information(_Total)\\% Processor Time";
inline constexpr const char* kHighPrecisionTemperaturePath =
    "\\Thermal Zone Information(*)\\High Precision Temperature";
inline constexpr const char* kTemperaturePath = "\\Thermal Zone Information(*)\\Temperature";
inline constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// What one tick read, before it becomes a sample.
struct TickReadings {
    std::optional<bool> on_ac;
    std::optional<bool> saver;
    std::optional<double> performance_pct;  // valid performance
    std::optional<double> base_mhz;         // valid nominal clock
    std::optional<double> busy_pct;
    std::optional<double> temp_c;
    std::optional<double> power_w;
};

class SamplerSources {
public:
    explicit SamplerSources(win::Platform& platform) : platform_(platform) {}
    ~SamplerSources() { close(); }
    SamplerSources(const SamplerSources&) = delete;
    SamplerSources& operator=(const SamplerSources&) = delete;

    // The query and its counters (performance, frequency, processor time, then the
    // high-precision temperature or else the plain one), "~MHz", the batteries, and a first
    // collection so the rate counters have a reading to compare with.
    void open();
    // Reads one tick, in order: collection, power status, performance, nominal clock, busy
    // share, temperature, battery power.
    TickReadings read_tick();
    // Closes the query (its counters with it) and every battery handle; safe to call again.
    void close();

private:
    struct Counter {
        win::PdhCounter handle = 0;
        bool added = false;
    };
    void add_counter(const char* path, Counter* counter);
    std::optional<double> read_value(const Counter& counter, std::uint32_t format) const;
    std::optional<double> read_temperature() const;

    win::Platform& platform_;
    win::PdhQuery query_ = 0;  // 0: no query
    Counter performance_;
    Counter frequency_;
    Counter processor_time_;
    Counter temperature_;
    TemperatureCounter temperature_kind_ = TemperatureCounter::None;
    std::optional<double> mhz_base_;
    std::vector<SystemBattery> batteries_;
    bool collected_ = false;
};

}  // namespace zorvan::scanner
