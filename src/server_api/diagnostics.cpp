#include "server_api/diagnostics.hpp"

#include "base/text.hpp"
#include "scanner/model/report_json.hpp"
#include "build_info.hpp"

namespace zorvan::api {

const RecordReader<Created>& created_reader() {
    static const RecordReader<Created> reader("struct Created",
                                              {required_field<Created, std::string>("id", &Created::id, read_string)});
    return reader;
}

DiagnosticReport build_diagnostic_report(std::string_view version, std::optional<std::string> build_hash,
                                         bool elevated, std::string stage, const ApiError& error,
                                         std::optional<std::string> session_id, std::string log,
                                         const scanner::ScanReport* report) {
    DiagnosticReport out;
    out.app_version = std::string(version);
    out.build_hash = std::move(build_hash);
    out.elevated = elevated;
    if (report != nullptr) out.os = scanner::os_info_to_value(report->os);
    out.stage = std::move(stage);
    if (const auto* api = std::get_if<ApiError::Api>(&error.value)) out.error_code = api->code;
    out.error_message = format_api_error(error);
    out.session_id = std::move(session_id);
    out.log = std::move(log);
    if (report != nullptr) out.payload = scanner::report_to_value(*report);
    return out;
}

std::string cut_log(std::string_view log) {
    if (log.size() <= kDiagnosticLogBytes) return std::string(log);
    std::size_t start = log.size() - kDiagnosticLogBytes;
    // Never start inside a character: skip UTF-8 continuation bytes.
    while (start < log.size() && (static_cast<unsigned char>(log[start]) & 0xC0) == 0x80) ++start;
    std::string out(kCutLogMarker);
    out.append(log.substr(start));
    return out;
}

void write_log_field(base::JsonWriter& w, std::string_view log) {
    w.key("log");
    w.string(cut_log(log));
}

std::string diagnostics_body(const DiagnosticReport& report) {
    base::JsonWriter w;
    w.begin_object();
    w.key("app");
    w.begin_object();
    w.key("version");
    w.string(report.app_version);
    w.key("buildHash");
    w.opt_string(report.build_hash);
    w.key("elevated");
    w.boolean(report.elevated);
    w.end_object();
    w.key("os");
    report.os ? w.value(*report.os) : w.null();
    w.key("stage");
    w.string(report.stage);
    w.key("error");
    w.begin_object();
    w.key("code");
    w.opt_string(report.error_code);
    w.key("message");
    w.string(base::truncate_chars(report.error_message, kDiagnosticMessageChars));
    w.end_object();
    w.key("sessionId");
    w.opt_string(report.session_id);
    write_log_field(w, report.log);
    w.key("payload");
    report.payload ? w.value(*report.payload) : w.null();
    w.end_object();
    return w.take();
}

base::Result<std::string, ApiError> post_diagnostics(const ApiClient& client, const DiagnosticReport& report) {
    auto created = call_api(client, ApiRequest{"POST", std::string(kDiagnosticsPath), std::nullopt,
                                               diagnostics_body(report)},
                            created_reader());
    if (!created) return base::make_err(std::move(created).error());
    return std::move(created).value().id;
}

base::Result<std::string, ApiError> run_diagnostics_report(DiagnosticReport report, std::string base,
                                                           std::shared_ptr<const UploadSession> session,
                                                           const ClientBuilder& build) {
    if (session) return post_diagnostics(session->client, report);
    return post_diagnostics(build(base, kAppVersion, std::nullopt), report);
}

}  // namespace zorvan::api
