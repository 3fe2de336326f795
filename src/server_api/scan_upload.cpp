#include "server_api/scan_upload.hpp"

#include "scanner/model/report_json.hpp"

namespace zorvan::api {

std::string scan_upload_path(std::string_view session_id) {
    return std::string(kSessionsPath) + "/" + std::string(session_id) + "/scan";
}

base::Result<UploadResult, ApiError> run_scan_upload(scanner::ScanReport report,
                                                     std::shared_ptr<const UploadSession> session) {
    // The report writer has no failing case, so there is no encoding error to give here.
    ApiRequest request{"PUT", scan_upload_path(session->created.session_id), session->created.upload_token,
                       scanner::write_report_json(report)};
    return call_api<UploadResult>(session->client, request);
}

}  // namespace zorvan::api
