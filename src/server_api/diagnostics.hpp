#pragma once
// The problem report: what the server is told when a session, an upload or a pickup-check
// upload failed (application, system, stage, error, session, the in-memory log and the report
// being sent), and the reference it answers.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "scanner/model/report.hpp"
#include "scanner/model/report_fields.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/sessions.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

inline constexpr std::string_view kDiagnosticsPath = "/api/v1/diagnostics";
// The log goes whole up to this many bytes; a longer one is sent as a marker and its tail.
inline constexpr std::size_t kDiagnosticLogBytes = 61'440;
inline constexpr std::string_view kCutLogMarker = "[...]\n";
inline constexpr std::size_t kDiagnosticMessageChars = 4'000;

struct DiagnosticError {
    std::optional<std::string> code;  // the server's code of an Api error
    std::string message;              // the display text, whole
};

template <base::FieldsOf<DiagnosticError> R, class F>
void describe(R& r, F&& f) {
    f("code", r.code);
    f("message", r.message);
}

// The problem report as built; the size limits apply when the body is written. Every key is
// written, an absent value as null.
struct DiagnosticReport {
    scanner::ReportApp app;  // elevated: the process token only
    std::optional<nlohmann::json> os;
    std::string stage;  // "connect", "upload" or "check"
    DiagnosticError error;
    std::optional<std::string> session_id;
    std::string log;
    std::optional<nlohmann::json> payload;
};

template <base::FieldsOf<DiagnosticReport> R, class F>
void describe(R& r, F&& f) {
    f("app", r.app);
    f("os", r.os);
    f("stage", r.stage);
    f("error", r.error);
    f("sessionId", r.session_id);
    f("log", r.log);
    f("payload", r.payload);
}

// The server's answer: the reference the user can quote.
struct Created {
    std::string id;
};

template <base::FieldsOf<Created> R, class F>
void describe(R& r, F&& f) {
    f("id", r.id, kIdText);
}

inline std::string_view record_name(const Created&) { return "Created"; }

// Builds the report from its pieces: the error's code and display text, the report's os and
// payload as key-sorted values (none without a report).
DiagnosticReport build_diagnostic_report(std::string_view version, std::optional<std::string> build_hash, bool elevated,
                                         std::string stage, const ApiError& error,
                                         std::optional<std::string> session_id, std::string log,
                                         const scanner::ScanReport* report);

// The log as sent: whole up to 61,440 bytes, else "[...]\n" and the last 61,440 bytes or
// fewer, starting at a character boundary.
std::string cut_log(std::string_view log);

// The compact body: the report with the log cut and the message cut to 4,000 characters.
std::string diagnostics_body(const DiagnosticReport& report);

// POST /api/v1/diagnostics; the reference or the error.
base::Result<std::string, ApiError> post_diagnostics(const ApiClient& client, const DiagnosticReport& report);

// Body of the blocking task: through the session's client when there is a session, else a new
// direct client for the base address (no fallback).
base::Result<std::string, ApiError> run_diagnostics_report(DiagnosticReport report, std::string base,
                                                           std::shared_ptr<const UploadSession> session,
                                                           const ClientBuilder& build = build_api_client);

}  // namespace zorvan::api
