/*
 * Builds the problem report, cuts it to its size limits when the body is written, and posts it,
 * returning the server's reference id. build_diagnostic_report keeps the display text whole. Only
 * diagnostics_body applies the log and message limits, and it does so on a copy.
 * run_diagnostics_report picks the client: the session's when there is one, else one made by the
 * builder with no proxy.
 */
#include "server_api/diagnostics.hpp"

#include "base/record_writer.hpp"
#include "base/text.hpp"
#include "build_info.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::api {

DiagnosticReport build_diagnostic_report(std::string_view version, std::optional<std::string> build_hash, bool elevated,
                                         std::string stage, const ApiError& error,
                                         std::optional<std::string> session_id, std::string log,
                                         const scanner::ScanReport* report) {
    DiagnosticReport out;
    out.app = scanner::ReportApp{std::string(version), std::move(build_hash), elevated};
    // Without a scan report, os and payload stay empty and are written as null.
    if (report != nullptr) out.os = scanner::os_info_to_value(report->os);
    out.stage = std::move(stage);
    // Only an Api error has a server code; for any other kind the code stays empty.
    if (const auto* api = std::get_if<ApiError::Api>(&error.value)) out.error.code = api->code;
    out.error.message = format_api_error(error);
    out.session_id = std::move(session_id);
    out.log = std::move(log);
    if (report != nullptr) out.payload = scanner::report_to_value(*report);
    return out;
}

std::string cut_log(std::string_view log) {
    if (log.size() <= kDiagnosticLogBytes) return std::string(log);
    // For example, a 61,450-byte log starts at byte 10. If bytes 10 and 11 are continuation bytes,
    // the tail begins at 12 and is 61,438 bytes long, so the text never exceeds the marker plus
    // 61,440 bytes.
    std::size_t start = log.size() - kDiagnosticLogBytes;
    // Never start inside a character: skip UTF-8 continuation bytes.
    while (start < log.size() && (static_cast<unsigned char>(log[start]) & 0xC0) == 0x80) ++start;
    std::string out(kCutLogMarker);
    out.append(log.substr(start));
    return out;
}

std::string diagnostics_body(const DiagnosticReport& report) {
    // A copy is cut, so the report passed in keeps its whole message and log.
    DiagnosticReport sent = report;
    sent.error.message = base::truncate_chars(report.error.message, kDiagnosticMessageChars);
    sent.log = cut_log(report.log);
    return base::json_text(sent);
}

base::Result<std::string, ApiError> post_diagnostics(const ApiClient& client, const DiagnosticReport& report) {
    auto created = call_api<Created>(
        client, ApiRequest{"POST", std::string(kDiagnosticsPath), std::nullopt, diagnostics_body(report)});
    if (!created) return base::make_err(std::move(created).error());
    return std::move(created).value().id;
}

base::Result<std::string, ApiError> run_diagnostics_report(DiagnosticReport report, std::string base,
                                                           std::shared_ptr<const UploadSession> session,
                                                           const ClientBuilder& build) {
    if (session) return post_diagnostics(session->client, report);
    // std::nullopt is the proxy, so the new client connects directly.
    return post_diagnostics(build(base, kAppVersion, std::nullopt), report);
}

}  // namespace zorvan::api
