/*
 * Writes a run's samples as one JSON array under "samples", each sample through its describe key
 * list.
 */
#include "scanner/model/cooling_sample.hpp"

#include "base/record_writer.hpp"

namespace zorvan::scanner {

void serialize_cooling_samples(base::JsonWriter& w, std::span<const CoolingSample> samples) {
    w.key("samples");
    w.begin_array();
    for (const auto& s : samples) base::write_json(w, s);
    w.end_array();
}

}  // namespace zorvan::scanner
