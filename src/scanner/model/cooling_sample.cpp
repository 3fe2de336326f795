#include "scanner/model/cooling_sample.hpp"

namespace zorvan::scanner {

void serialize_cooling_samples(base::JsonWriter& w, std::span<const CoolingSample> samples) {
    w.key("samples");
    w.begin_array();
    for (const auto& s : samples) {
        w.begin_object();
        w.key("tMs");
        w.u64(s.t_ms);
        w.key("load");
        w.boolean(s.load);
        // format_double writes non-finite values as null.
        w.key("performancePct");
        w.opt_f64(s.performance_pct);
        w.key("mhz");
        w.opt_f64(s.mhz);
        w.key("busyPct");
        w.opt_f64(s.busy_pct);
        w.key("tempC");
        w.opt_f64(s.temp_c);
        w.key("powerW");
        w.opt_f64(s.power_w);
        w.end_object();
    }
    w.end_array();
}

}  // namespace zorvan::scanner
