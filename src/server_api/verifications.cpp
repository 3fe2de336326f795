#include "server_api/verifications.hpp"

#include "base/json_writer.hpp"
#include "scanner/model/report_json.hpp"
#include "build_info.hpp"

namespace zorvan::api {

const RecordReader<CheckedCertificate>& checked_certificate_reader() {
    using C = CheckedCertificate;
    static const RecordReader<C> reader("struct CheckedCertificate",
                                        {
                                            required_field<C, std::string>("publicId", &C::public_id, read_string),
                                            optional_field<C, std::string>("model", &C::model, read_string),
                                            required_field<C, std::string>("testedAt", &C::tested_at, read_string),
                                        });
    return reader;
}

const RecordReader<PairedCheck>& paired_check_reader() {
    using P = PairedCheck;
    static const RecordReader<P> reader(
        "struct PairedCheck",
        {
            required_field<P, std::string>("verificationId", &P::verification_id, read_string),
            required_field<P, std::string>("uploadToken", &P::upload_token, read_string),
            required_field<P, std::string>("nonce", &P::nonce, read_string),
            required_field<P, std::string>("uploadExpiresAt", &P::upload_expires_at, read_string),
            required_field<P, CheckedCertificate>("certificate", &P::certificate,
                                                  checked_certificate_reader().value_reader()),
        });
    return reader;
}

const RecordReader<CheckOutcome>& check_outcome_reader() {
    // `result` may hold any value, null included: null counts as present here, so the field is
    // read as required with a reader that accepts every kind.
    static const RecordReader<CheckOutcome> reader(
        "struct CheckOutcome", {required_field<CheckOutcome, nlohmann::json>("result", &CheckOutcome::result, read_any)});
    return reader;
}

std::string ascii_digits(std::string_view code) {
    std::string out;
    for (const char c : code) {
        if (c >= '0' && c <= '9') out.push_back(c);
    }
    return out;
}

std::string verification_request_body(const ApiClient& client, std::string_view code) {
    base::JsonWriter w;
    w.begin_object();
    w.key("code");
    w.string(code);
    w.key("app");
    w.begin_object();
    w.key("version");
    w.string(client.version);
    w.end_object();
    w.end_object();
    return w.take();
}

base::Result<PairedCheck, ApiError> create_verification(const ApiClient& client, std::string_view code) {
    return call_api(client,
                    ApiRequest{"POST", std::string(kVerificationsPath), std::nullopt,
                               verification_request_body(client, code)},
                    paired_check_reader());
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
    auto outcome = call_api(client,
                            ApiRequest{"PUT", verification_scan_path(paired.verification_id), paired.upload_token,
                                       scanner::write_report_json(report)},
                            check_outcome_reader());
    if (!outcome) return base::make_err(std::move(outcome).error());
    return std::move(outcome).value().result;
}

}  // namespace zorvan::api
