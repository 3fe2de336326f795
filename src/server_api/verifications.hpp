#pragma once
// The pickup check on the server: pairing with a published certificate by the buyer's short
// code, and the upload of the scan made in front of the buyer, answered by the server's verdict.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/fallback.hpp"
#include "server_api/record_reader.hpp"

namespace zorvan::api {

inline constexpr std::string_view kVerificationsPath = "/api/v1/verifications";

struct CheckedCertificate {
    std::string public_id;             // publicId
    std::optional<std::string> model;  // absent and null both mean none
    std::string tested_at;             // testedAt
    bool operator==(const CheckedCertificate&) const = default;
};

struct PairedCheck {
    std::string verification_id;    // verificationId: path segment and the scan's session id
    std::string upload_token;       // uploadToken: bearer token; never shown, never logged
    std::string nonce;              // the scan's session nonce
    std::string upload_expires_at;  // uploadExpiresAt: kept, not enforced
    CheckedCertificate certificate;
    bool operator==(const PairedCheck&) const = default;
};

// The upload's answer: only `result` leaves the task, as a key-sorted generic value.
struct CheckOutcome {
    nlohmann::json result;
};

const RecordReader<CheckedCertificate>& checked_certificate_reader();
const RecordReader<PairedCheck>& paired_check_reader();
const RecordReader<CheckOutcome>& check_outcome_reader();

// The page's code reduced to its ASCII digits, in order; everything else (Persian and
// Arabic-Indic digits too) is dropped. The length is the server's business.
std::string ascii_digits(std::string_view code);

// {"code":"<code>","app":{"version":"<client version>"}}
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
