#pragma once
// The pickup check on the server: pairing with a published certificate by the buyer's short
// code, and the upload of the scan made in front of the buyer, answered by the server's verdict.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/client_app.hpp"
#include "server_api/fallback.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

inline constexpr std::string_view kVerificationsPath = "/api/v1/verifications";

// The body of a pairing request: the buyer's code and the program.
struct VerificationRequest {
    std::string code;
    ClientApp app;
};

template <base::FieldsOf<VerificationRequest> R, class F>
void describe(R& r, F&& f) {
    f("code", r.code);
    f("app", r.app);
}

// The certificate the pairing found; also the check_pair answer to the page.
struct CheckedCertificate {
    std::string public_id;
    std::optional<std::string> model;  // absent and null both mean none
    std::string tested_at;
    bool operator==(const CheckedCertificate&) const = default;
};

template <base::FieldsOf<CheckedCertificate> R, class F>
void describe(R& r, F&& f) {
    f("publicId", r.public_id, kIdText);
    f("model", r.model, kNameText);
    f("testedAt", r.tested_at, kTimeText);
}

inline std::string_view record_name(const CheckedCertificate&) { return "CheckedCertificate"; }

struct PairedCheck {
    std::string verification_id;    // path segment and the scan's session id
    std::string upload_token;       // bearer token; never shown, never logged
    std::string nonce;              // the scan's session nonce
    std::string upload_expires_at;  // kept, not enforced
    CheckedCertificate certificate;
    bool operator==(const PairedCheck&) const = default;
};

template <base::FieldsOf<PairedCheck> R, class F>
void describe(R& r, F&& f) {
    f("verificationId", r.verification_id, kIdText);
    f("uploadToken", r.upload_token, kTokenText);
    f("nonce", r.nonce, kNonceText);
    f("uploadExpiresAt", r.upload_expires_at, kTimeText);
    f("certificate", r.certificate);
}

inline std::string_view record_name(const PairedCheck&) { return "PairedCheck"; }

// The upload's answer: only `result` leaves the task, as a key-sorted generic value. It may
// hold any value, null included: null counts as present, the field is required.
struct CheckOutcome {
    nlohmann::json result;
};

template <base::FieldsOf<CheckOutcome> R, class F>
void describe(R& r, F&& f) {
    f("result", r.result);
}

inline std::string_view record_name(const CheckOutcome&) { return "CheckOutcome"; }

// The page's code reduced to its ASCII digits, in order; everything else (Persian and
// Arabic-Indic digits too) is dropped. The length is the server's business.
std::string ascii_digits(std::string_view code);

// The VerificationRequest of the code and the client's version.
std::string verification_request_body(const ApiClient& client, std::string_view code);

// POST /api/v1/verifications; one request, no retry.
base::Result<PairedCheck, ApiError> create_verification(const ApiClient& client, std::string_view code);

// Body of the blocking pairing task: create_verification directly, then through the proxies
// when the failure calls for another route; gives the client that succeeded.
base::Result<Routed<PairedCheck>, ApiError> run_api_verification_create(win::Environment& env, std::string base,
                                                                        std::vector<std::string> proxies,
                                                                        std::string code,
                                                                        const ClientBuilder& build = build_api_client);

// "/api/v1/verifications/{id}/scan", the id inserted as it is.
std::string verification_scan_path(std::string_view verification_id);

// PUT of the pickup scan with the pairing's bearer token through the pairing's client; the
// `result` of the answer, unchanged.
base::Result<nlohmann::json, ApiError> upload_verification_scan(const ApiClient& client, const PairedCheck& paired,
                                                                const scanner::ScanReport& report);

}  // namespace zorvan::api
