#include "server_api/verifications.hpp"

#include "base/record_writer.hpp"
#include "build_info.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::api {

std::string ascii_digits(std::string_view code) {
    std::string out;
    for (const char c : code) {
        if (c >= '0' && c <= '9') out.push_back(c);
    }
    return out;
}

std::string verification_request_body(const ApiClient& client, std::string_view code) {
    return base::json_text(VerificationRequest{std::string(code), ClientApp{client.version}});
}

base::Result<PairedCheck, ApiError> create_verification(const ApiClient& client, std::string_view code) {
    return call_api<PairedCheck>(client, ApiRequest{"POST", std::string(kVerificationsPath), std::nullopt,
                                                    verification_request_body(client, code), true});
}

base::Result<Routed<PairedCheck>, ApiError> run_api_verification_create(win::Environment& env, std::string base,
                                                                        std::vector<std::string> proxies,
                                                                        std::string code, const ClientBuilder& build) {
    const std::function<base::Result<PairedCheck, ApiError>(const ApiClient&)> operation =
        [&code](const ApiClient& client) { return create_verification(client, code); };
    return call_with_fallback<PairedCheck>(env, base, kAppVersion, proxies, operation, build);
}

std::string verification_scan_path(std::string_view verification_id) {
    return std::string(kVerificationsPath) + "/" + std::string(verification_id) + "/scan";
}

base::Result<nlohmann::json, ApiError> upload_verification_scan(const ApiClient& client, const PairedCheck& paired,
                                                                const scanner::ScanReport& report) {
    auto outcome = call_api<CheckOutcome>(client, ApiRequest{"PUT", verification_scan_path(paired.verification_id),
                                                             paired.upload_token, scanner::write_report_json(report)});
    if (!outcome) return base::make_err(std::move(outcome).error());
    return std::move(outcome).value().result;
}

}  // namespace zorvan::api
