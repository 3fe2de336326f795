#pragma once
// One sample of the cooling load test and its JSON form.
#include <cstdint>
#include <optional>
#include <span>

#include "base/json_writer.hpp"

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

// Writes the key "samples" and the array of samples into the object being written. A value that
// is absent or not finite is written as null.
void serialize_cooling_samples(base::JsonWriter& w, std::span<const CoolingSample> samples);

}  // namespace zorvan::scanner
