/*
 * Entry points that hand a report, its OS record or a Smart block to the generic record writer,
 * which takes the keys from report_fields.hpp; the text form keeps declared order.
 */
#include "scanner/model/report_json.hpp"

#include "base/record_writer.hpp"
#include "scanner/model/report_fields.hpp"

namespace zorvan::scanner {

std::string write_report_json(const ScanReport& report) { return base::json_text(report); }

void write_smart_json(base::JsonWriter& w, const Smart& smart) { base::write_json(w, smart); }

nlohmann::json report_to_value(const ScanReport& report) { return base::json_value(report); }
nlohmann::json os_info_to_value(const OsInfo& os) { return base::json_value(os); }
nlohmann::json smart_to_value(const Smart& smart) { return base::json_value(smart); }

}  // namespace zorvan::scanner
