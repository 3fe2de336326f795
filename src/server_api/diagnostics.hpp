#pragma once
// The problem report: what the server is told when a session, an upload or a pickup-check
// upload failed (application, system, stage, error, session, the in-memory log and the report
// being sent), and the reference it answers.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"
#include "base/result.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/record_reader.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::api {

inline constexpr std::string_view kDiagnosticsPath = "/api/v1/diagnostics";
// The log goes whole up to this many bytes; a longer one is sent as a marker and its tail.
inline constexpr std::size_t kDiagnosticLogBytes = 61'440;
inline constexpr std::string_view kCutLogMarker = "[...]\n";
inline constexpr std::size_t kDiagnosticMessageChars = 4'000;

// The problem report as built; the size limits apply when the body is written.
struct DiagnosticReport {
    std::string app_version;
    std::optional<std::string> build_hash;
    bool elevated = false;  // the process token only
    std::optional<nlohmann::json> os;
    std::string stage;  // "connect", "upload" or "check"
    std::optional<std::string> error_code;  // the server's code of an Api error
    std::string error_message;              // the display text, whole
    std::optional<std::string> session_id;
    std::string log;
    std::optional<nlohmann::json> payload;
};

// The server's answer: the reference the user can quote.
struct Created {
    std::string id;
};

const RecordReader<Created>& created_reader();

// Builds the report from its pieces: the error's code and display text, the report's os and
// payload as key-sorted values (none without a report).
DiagnosticReport build_diagnostic_report(std::string_view version, std::optional<std::string> build_hash,
                                         bool elevated, std::string stage, const ApiError& error,
                                         std::optional<std::string> session_id, std::string log,
                                         const scanner::ScanReport* report);

// The log as sent: whole up to 61,440 bytes, else "[...]\n" and the last 61,440 bytes or
// fewer, starting at a character boundary.
std::string cut_log(std::string_view log);

// Appends the `log` member (the cut log) to an object being written.
void write_log_field(base::JsonWriter& w, std::string_view log);

// The compact body: app, os, stage, error, sessionId, log, payload, every key present.
std::string diagnostics_body(const DiagnosticReport& report);

// POST /api/v1/diagnostics; the reference or the error.
base::Result<std::string, ApiError> post_diagnostics(const ApiClient& client, const DiagnosticReport& report);

// Body of the blocking task: through the session's client when there is a session, else a new
// direct client for the base address (no fallback).
base::Result<std::string, ApiError> run_diagnostics_report(DiagnosticReport report, std::string base,
                                                           std::shared_ptr<const UploadSession> session,
                                                           const ClientBuilder& build = build_api_client);

}  // namespace zorvan::api
