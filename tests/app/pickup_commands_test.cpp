// The pickup check commands against the stand-in server: pair, scan on the fake platform,
// submit and relay the verdict; the failures of each step and what stays in the state.
#include <gtest/gtest.h>

#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

class Pickup : public UploadFixture {
protected:
    // The model is left empty, so the pairing reply below carries "model":null next to the public
    // id and test time.
    StandInCertificate certificate{"ZV-ABC123", std::nullopt, "2024-04-01T08:00:00Z"};

    // The code is pasted into the JSON unescaped, which holds for the digit codes used in these
    // tests.
    std::string pair_args(const std::string& code) { return "{\"code\":\"" + code + "\"}"; }
};

TEST_F(Pickup, PairScanSubmitRelaysTheVerdictWithSortedKeys) {
    StandInSettings settings;
    settings.verdict_json =
        R"({"verdict":"changed","parts":[{"kind":"ram","status":"changed","before":"a","after":"b"}],"health":[]})";
    stand_in.model().set_settings(settings);
    const std::string code = stand_in.model().issue_pickup_code(certificate);

    // Splitting the code after its third character with " -" shows that pairing strips the spaces
    // and dash: the server still records the bare code.
    const Reply paired = call("check_pair", pair_args(code.substr(0, 3) + " -" + code.substr(3)));
    ASSERT_TRUE(paired.ok) << paired.json;
    EXPECT_EQ(paired.json, R"({"publicId":"ZV-ABC123","model":null,"testedAt":"2024-04-01T08:00:00Z"})");
    // The first verification the server made; its id, nonce and token must reappear in the scan
    // report and the upload.
    const StandInVerification v = stand_in.model().verifications().at(0);
    EXPECT_EQ(v.code, code);

    const Reply scanned = call("check_scan");
    ASSERT_TRUE(scanned.ok) << scanned.json;
    const nlohmann::json report = value_of(scanned.json);
    // The scan report names the paired session, so a report cannot be uploaded against another
    // check.
    EXPECT_EQ(report["session"]["id"], v.id);
    EXPECT_EQ(report["session"]["nonce"], v.nonce);

    const Reply submitted = call("check_submit");
    ASSERT_TRUE(submitted.ok) << submitted.json;
    // The relayed verdict comes back with its keys in alphabetical order at every level, not in
    // the order the server sent them.
    EXPECT_EQ(
        submitted.json,
        R"({"health":[],"parts":[{"after":"b","before":"a","kind":"ram","status":"changed"}],"verdict":"changed"})");
    const auto requests = stand_in.requests();
    // The upload goes to the verification's own scan path with its bearer token, and its body is
    // the scan reply byte for byte.
    EXPECT_EQ(requests.back().target, "/api/v1/verifications/" + v.id + "/scan");
    EXPECT_EQ(requests.back().header("authorization"), "Bearer " + v.token);
    EXPECT_EQ(requests.back().body, scanned.json);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"pickup check: pairing via " + stand_in.url(),
                                                     "pickup check: paired " + v.id + " with ZV-ABC123",
                                                     "pickup check: verdict changed"}));

    // Submitting again uploads the same report again; a verdict that is not text logs "?".
    settings.verdict_json = R"({"verdict":3})";
    // With a verdict that is a number, the verdict log line below has nothing it can print as
    // text.
    stand_in.model().set_settings(settings);
    ASSERT_TRUE(call("check_submit").ok);
    // No new scan was taken, so the stored report is sent unchanged.
    EXPECT_EQ(stand_in.requests().back().body, scanned.json);
    EXPECT_EQ(log_lines().back(), "pickup check: verdict ?");
}

TEST_F(Pickup, TheVerdictEntersTheLogEscapedAndCut) {
    // One pairing and one scan serve every case below, since each submit uploads the same report
    // again.
    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code(certificate))).ok);
    ASSERT_TRUE(call("check_scan").ok);
    const std::string huge(1'000'000, 'v');
    // The first verdict shows that a newline, U+2028, U+0085 and a backslash are escaped, so a
    // verdict cannot start a log line of its own. The second is cut to kLogTextBytes - 3 bytes
    // plus "…", which is three bytes in UTF-8, so the entry stays within kLogTextBytes.
    const std::pair<std::string, std::string> cases[] = {
        {"match\n[0] forged \"q\"\u2028[0] and\u0085\\", R"(match\n[0] forged "q"\u{2028}[0] and\u{85}\\)"},
        {huge, std::string(base::kLogTextBytes - 3, 'v') + "…"},
    };
    for (const auto& [verdict, logged] : cases) {
        StandInSettings settings;
        settings.verdict_json = nlohmann::json{{"verdict", verdict}}.dump();
        stand_in.model().set_settings(settings);
        // Only the text this submit appends is compared, and the header before the first "] " is
        // skipped.
        const std::size_t before = log().size();
        const Reply submitted = call("check_submit");
        ASSERT_TRUE(submitted.ok);
        EXPECT_EQ(value_of(submitted.json)["verdict"], verdict) << "the page gets the verdict whole";
        const std::string added = log().substr(before);
        EXPECT_EQ(added.substr(added.find("] ") + 2), "pickup check: verdict " + logged + "\n");
    }
}

TEST_F(Pickup, StepsOutOfOrderFailWithTheirTexts) {
    Reply r = call("check_scan");
    EXPECT_FALSE(r.ok);
    // Before pairing, a scan fails with a bare string, while a submit fails with an object of kind
    // "server" and no report.
    EXPECT_EQ(r.json, "\"no pickup check paired\"");
    r = call("check_submit");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.json, R"({"detail":"no pickup check paired","kind":"server","report":null})");

    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code(certificate))).ok);
    r = call("check_submit");
    EXPECT_EQ(r.json, R"({"detail":"no pickup scan","kind":"server","report":null})");

    // A new pairing after a scan starts over without one.
    ASSERT_TRUE(call("check_scan").ok);
    // A new pairing drops the earlier scan, so a submit still lacks one.
    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code(certificate))).ok);
    r = call("check_submit");
    EXPECT_EQ(r.json, R"({"detail":"no pickup scan","kind":"server","report":null})");

    r = call("check_pair", "{}");
    EXPECT_FALSE(r.ok);
    // A missing code is refused while reading the arguments, and the message names both the
    // argument and the command.
    EXPECT_NE(r.json.find("invalid args `code` for command `check_pair`"), std::string::npos) << r.json;
}

TEST_F(Pickup, AFailedPairingKeepsTheEarlierOneAndSendsNoProblemReport) {
    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code(certificate))).ok);
    ASSERT_TRUE(call("check_scan").ok);
    const std::string first = stand_in.model().verifications().at(0).id;

    Reply r = call("check_pair", pair_args("\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6"));  // Persian digits: code ""
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(value_of(r.json)["kind"], "badCode");
    EXPECT_EQ(value_of(stand_in.requests().back().body)["code"], "");
    // A server refusal is logged as "API error", its code and its HTTP status.
    EXPECT_EQ(log_lines().back(), "pickup check: pairing failed: API error invalid_code (HTTP 400)");

    // A 500 on pairing is reported as kind "server", yet no problem report is sent for a pairing
    // failure.
    stand_in.model().fail_next("POST", "/api/v1/verifications", error_envelope(500, "boom", "x"));
    r = call("check_pair", pair_args("123456"));
    EXPECT_EQ(value_of(r.json)["kind"], "server");
    EXPECT_TRUE(value_of(r.json)["report"].is_null());
    EXPECT_TRUE(stand_in.model().diagnostics().empty());

    // Neither failed pairing replaced the first one, so its scan still uploads to the first
    // verification.
    ASSERT_TRUE(call("check_submit").ok);
    EXPECT_EQ(stand_in.requests().back().target, "/api/v1/verifications/" + first + "/scan");
}

TEST_F(Pickup, UploadFailuresSendAProblemReportUnlessExempt) {
    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code(certificate))).ok);
    ASSERT_TRUE(call("check_scan").ok);
    const std::string prefix = "/api/v1/verifications/";

    // The prefix matches the upload path of any verification. A 429 becomes kind "rateLimited" and
    // is exempt from problem reports.
    stand_in.model().fail_next("PUT", prefix, error_envelope(429, "rate_limited", "slow"));
    Reply r = call("check_submit");
    EXPECT_EQ(value_of(r.json)["kind"], "rateLimited");
    EXPECT_TRUE(value_of(r.json)["report"].is_null());
    EXPECT_TRUE(stand_in.model().diagnostics().empty());

    // A 410 becomes kind "expired" and does send a report. The reply's report field matches the id
    // that the log gives after "problem report sent: ".
    stand_in.model().fail_next("PUT", prefix, error_envelope(410, "expired", "gone"));
    r = call("check_submit");
    EXPECT_EQ(value_of(r.json)["kind"], "expired");
    ASSERT_EQ(stand_in.model().diagnostics().size(), 1u);
    EXPECT_EQ(value_of(r.json)["report"], log_lines().back().substr(std::string("problem report sent: ").size()));
    // The report marks the check stage and has no session id. It carries the payload object and
    // the log, including the failed upload line.
    nlohmann::json report = value_of(stand_in.model().diagnostics().back());
    EXPECT_EQ(report["stage"], "check");
    EXPECT_TRUE(report["sessionId"].is_null());
    EXPECT_TRUE(report["payload"].is_object());
    EXPECT_NE(report["log"].get<std::string>().find("pickup check: upload failed: API error expired (HTTP 410)\n"),
              std::string::npos);

    // A check the server no longer has (it lost it in a restart) reads as expired: a new code helps,
    // another upload does not.
    stand_in.model().fail_next("PUT", prefix, error_envelope(404, "not_found", "no such resource"));
    r = call("check_submit");
    EXPECT_EQ(value_of(r.json)["kind"], "expired");
    // The detail is formatted as the message, then the code and HTTP status in parentheses.
    EXPECT_EQ(value_of(r.json)["detail"], "no such resource (not_found, HTTP 404)");
    ASSERT_EQ(stand_in.model().diagnostics().size(), 2u);
    EXPECT_EQ(value_of(r.json)["report"], log_lines().back().substr(std::string("problem report sent: ").size()));

    // A 413 counts as kind "server", and its report leaves out both the payload and os while still
    // naming the error code.
    stand_in.model().fail_next("PUT", prefix, error_envelope(413, "payload_too_large", "big"));
    r = call("check_submit");
    EXPECT_EQ(value_of(r.json)["kind"], "server");
    report = value_of(stand_in.model().diagnostics().back());
    EXPECT_TRUE(report["payload"].is_null());
    EXPECT_TRUE(report["os"].is_null());
    EXPECT_EQ(report["error"]["code"], "payload_too_large");
}

}  // namespace
}  // namespace zorvan::testing
