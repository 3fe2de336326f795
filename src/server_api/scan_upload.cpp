#include "server_api/scan_upload.hpp"

#include "scanner/model/report_json.hpp"

namespace zorvan::api {

const RecordReader<Grade>& grade_reader() {
    static const RecordReader<Grade> reader(
        "struct Grade", {
                            optional_field<Grade, double>("score", &Grade::score, read_f64),
                            optional_field<Grade, std::string>("letter", &Grade::letter, read_string),
                            required_field<Grade, bool>("partial", &Grade::partial, read_bool),
                        });
    return reader;
}

ValueReader<Grade> deserialize_grade() { return grade_reader().value_reader(); }

const RecordReader<UploadResult>& upload_result_reader() {
    using U = UploadResult;
    static const RecordReader<U> reader(
        "struct UploadResult", {
                                   optional_field<U, std::string>("claimCode", &U::claim_code, read_string),
                                   required_field<U, std::string>("claimExpiresAt", &U::claim_expires_at, read_string),
                                   required_field<U, Grade>("grade", &U::grade, deserialize_grade()),
                               });
    return reader;
}

std::string scan_upload_path(std::string_view session_id) {
    return std::string(kSessionsPath) + "/" + std::string(session_id) + "/scan";
}

base::Result<UploadResult, ApiError> run_scan_upload(scanner::ScanReport report,
                                                     std::shared_ptr<const UploadSession> session) {
    // The report writer has no failing case, so there is no encoding error to give here.
    ApiRequest request{"PUT", scan_upload_path(session->created.session_id), session->created.upload_token,
                       scanner::write_report_json(report)};
    return call_api(session->client, request, upload_result_reader());
}

}  // namespace zorvan::api
