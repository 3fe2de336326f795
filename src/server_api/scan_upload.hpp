#pragma once
// The scan upload into an upload session, and the grade the server answers.
#include <memory>
#include <optional>
#include <string>

#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_error.hpp"
#include "server_api/sessions.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

struct Grade {
    std::optional<double> score;  // any JSON number, read as a double
    std::optional<std::string> letter;
    bool partial = false;  // the grade rests on an incomplete report
    bool operator==(const Grade&) const = default;
};

template <base::FieldsOf<Grade> R, class F>
void describe(R& r, F&& f) {
    f("score", r.score);
    f("letter", r.letter, kCodeText);
    f("partial", r.partial);
}

inline std::string_view record_name(const Grade&) { return "Grade"; }

struct UploadResult {
    std::optional<std::string> claim_code;  // replaces the session's own code when present
    std::string claim_expires_at;
    Grade grade;
    bool operator==(const UploadResult&) const = default;
};

template <base::FieldsOf<UploadResult> R, class F>
void describe(R& r, F&& f) {
    f("claimCode", r.claim_code, kCodeText);
    f("claimExpiresAt", r.claim_expires_at, kTimeText);
    f("grade", r.grade);
}

inline std::string_view record_name(const UploadResult&) { return "UploadResult"; }

// "/api/v1/sessions/{id}/scan", the id inserted as it is.
std::string scan_upload_path(std::string_view session_id);

// PUT of the report (compact JSON) with the session's bearer token, through the session's own
// client: no fallback, no retry. Body of the blocking upload task; the task owns its copy of
// the report and its share of the session and lets both go when it ends.
base::Result<UploadResult, ApiError> run_scan_upload(scanner::ScanReport report,
                                                     std::shared_ptr<const UploadSession> session);

}  // namespace zorvan::api
