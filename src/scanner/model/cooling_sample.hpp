#pragma once
// One sample of the cooling load test and its JSON form.
#include <cstdint>
#include <optional>
#include <span>

#include "base/json_writer.hpp"
#include "base/record_fields.hpp"

namespace zorvan::scanner {

struct CoolingSample {
    std::uint64_t t_ms = 0;  // time of the sample since the run started
    bool load = false;       // whether the load phase had begun
    std::optional<double> performance_pct;
    std::optional<double> mhz;
    std::optional<double> busy_pct;
    std::optional<double> temp_c;
    std::optional<double> power_w;
};

// A value that is absent or not finite is written as null.
template <class F>
void describe(const CoolingSample& r, F&& f) {
    f("tMs", r.t_ms);
    f("load", r.load);
    f("performancePct", r.performance_pct);
    f("mhz", r.mhz);
    f("busyPct", r.busy_pct);
    f("tempC", r.temp_c);
    f("powerW", r.power_w);
}

// Writes the key "samples" and the array of samples into the object being written. A value that
// is absent or not finite is written as null.
void serialize_cooling_samples(base::JsonWriter& w, std::span<const CoolingSample> samples);

}  // namespace zorvan::scanner
