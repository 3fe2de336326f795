#pragma once
// The two JSON forms of the scan report: the compact text with keys in declared order (upload
// bodies, command answers) and the generic value with every object's keys in ascending byte
// order (the problem report's payload).
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// Compact JSON text of the report. Our writer has no failing case, so the text is returned as is.
std::string write_report_json(const ScanReport& report);

// Writes one `Smart` object (keys in declared order) as the next value of the writer; shared
// with the drive-health helper's document.
void write_smart_json(base::JsonWriter& w, const Smart& smart);

nlohmann::json report_to_value(const ScanReport& report);
nlohmann::json os_info_to_value(const OsInfo& os);
nlohmann::json smart_to_value(const Smart& smart);

}  // namespace zorvan::scanner
