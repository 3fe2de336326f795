#pragma once
// A small stateful stand-in for the Zorvan server on the loopback reference server: upload
// sessions with tokens and nonces, scan uploads answered with a configurable grade and claim,
// session status (by setting or per session), screen tests, pickup checks paired by six-digit codes and answered with a
// configurable verdict, problem reports answered with a reference, and the first-run report.
// Bad tokens, unknown ids and malformed bodies get the server's error envelope.
//
// Tests use it in process (ServerStandIn) and read what it received; a person trying the
// program uses the zorvan-reference-server executable built from the same class.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/reference_server.hpp"

namespace zorvan::testing {

struct StandInGrade {
    std::optional<double> score = 81.0;
    std::optional<std::string> letter = "B";
    bool partial = false;
};

struct StandInCertificate {
    std::string public_id = "ZV-7Q4K2M";
    std::optional<std::string> model = "ThinkPad T14 Gen 3";
    std::string tested_at = "2025-01-15T09:30:00Z";
};

struct StandInSettings {
    StandInGrade grade;
    // The claim code of the upload answer; none leaves the key out (the session's code stands).
    std::optional<std::string> upload_claim_code;
    // The `result` of a pickup-check upload, sent as this JSON text (members in this order).
    std::string verdict_json = R"({"verdict":"match","parts":[],"health":[]})";
    // The stage an uploaded session reads as: "uploaded", "published" (with a certificate) or
    // "expired".
    std::string status_after_upload = "uploaded";
    // When set, an uploaded session turns "published" at its Nth status request after the
    // upload (the earlier ones answer status_after_upload).
    std::optional<unsigned> publish_after_reads;
};

// Requests that a test has answered with a redirect: those with this method whose path starts
// with the prefix get this status and a Location of the given address (empty: the request's own
// address at this server). A kept one is taken as usual first (a session's upload is stored),
// and only its answer replaced: how a test plays a server or gateway that answers a redirect
// after it took the body.
struct StandInRedirect {
    std::string method;
    std::string prefix;
    int status = 307;
    std::string location;
    bool keep = false;
    bool every = false;  // every match until redirects are stopped; else the next one only
};

struct StandInSession {
    std::string id;
    std::string token;
    std::string nonce;
    std::string claim_code;
    std::string claim_expires_at;
    std::string status = "created";         // created, uploaded, published, expired
    std::optional<std::string> scan;        // the last uploaded body
    unsigned status_reads = 0;              // status requests answered since the upload
    std::vector<std::string> screen_tests;  // bodies as received, in order
};

struct StandInVerification {
    std::string id;
    std::string token;
    std::string nonce;
    std::string code;
    StandInCertificate certificate;
    std::optional<std::string> scan;
};

class ServerModel {
public:
    explicit ServerModel(StandInSettings settings = {}) : settings_(std::move(settings)) {}

    // The answer to one request. base_url is the address the server is reached at (for links).
    ScriptedAnswer answer(const RecordedRequest& request, std::string_view base_url);

    // The next request with this method whose path starts with the prefix gets this answer
    // instead (once); how a test makes one stage fail.
    void fail_next(std::string method, std::string path_prefix, ScriptedAnswer answer);

    // A six-digit code that pairs with the certificate (until the model is gone).
    std::string issue_pickup_code(StandInCertificate certificate = {});
    void add_pickup_code(std::string code, StandInCertificate certificate);

    // The next session answer's claim link is padded to this many bytes (once): how a test
    // plays a server that answers a field longer than any real one.
    void pad_next_claim_url(std::size_t bytes);

    // The next scan upload is read whole and answered only after this long (once): how a test
    // plays a server whose answer outruns the program's request limit.
    void hold_next_scan_upload(std::chrono::milliseconds hold);
    // The next scan upload is taken as usual (its session becomes "uploaded") but answered with
    // this instead (once): how a test plays a gateway that lost the server's answer.
    void take_next_scan_upload_answering(ScriptedAnswer answer);
    // How many scan uploads have been held so far (counted when the hold begins).
    unsigned held_scan_uploads() const;
    // The next session status request is answered only after this long (once): how a test
    // plays a server slow to say whether it holds a report. Counted as held when it begins.
    void hold_next_status(std::chrono::milliseconds hold);
    unsigned held_statuses() const;

    // Redirects the matching requests (see StandInRedirect); stop_redirects drops every one set.
    void redirect_requests(StandInRedirect redirect);
    void stop_redirects();

    // Sets one session's stage ("created", "uploaded", "published" or "expired"); false for an
    // unknown session or word.
    bool set_session_status(const std::string& session_id, const std::string& status);

    void set_settings(StandInSettings settings);
    StandInSettings settings() const;

    std::vector<StandInSession> sessions() const;
    std::vector<StandInVerification> verifications() const;
    std::vector<std::string> diagnostics() const;  // bodies as received
    std::vector<std::string> first_runs() const;   // versions reported

private:
    struct Override {
        std::string method;
        std::string prefix;
        ScriptedAnswer answer;
    };
    ScriptedAnswer route(const RecordedRequest& request, std::string_view base_url);
    // The redirect set for this request, if any (the mutex held).
    std::optional<ScriptedAnswer> redirect_for(const RecordedRequest& request, std::string_view base_url);
    std::string fresh_id(std::string_view prefix);
    std::string random_hex(std::size_t bytes);

    mutable std::mutex mutex_;
    StandInSettings settings_;
    std::vector<Override> overrides_;
    std::chrono::milliseconds scan_upload_hold_{0};
    unsigned held_scan_uploads_ = 0;
    std::chrono::milliseconds status_hold_{0};
    unsigned held_statuses_ = 0;
    std::optional<ScriptedAnswer> taken_upload_answer_;
    std::vector<StandInRedirect> redirects_;
    std::map<std::string, StandInSession> sessions_;
    std::vector<std::string> session_order_;
    std::map<std::string, StandInVerification> verifications_;
    std::vector<std::string> verification_order_;
    std::map<std::string, StandInCertificate> pickup_codes_;
    std::vector<std::string> diagnostics_;
    std::vector<std::string> first_runs_;
    std::optional<std::size_t> claim_url_bytes_;
    std::uint64_t counter_ = 0;
};

// The error envelope {"error":{"code","message"}} with the status.
ScriptedAnswer error_envelope(int status, std::string_view code, std::string_view message);

// The reference server answering from a ServerModel.
class ServerStandIn {
public:
    // Over https when `tls` is given (its url then "https://127.0.0.1:{port}").
    explicit ServerStandIn(StandInSettings settings = {}, std::uint16_t port = 0,
                           std::optional<TlsFiles> tls = std::nullopt);
    ServerModel& model() { return model_; }
    ReferenceServer& server() { return server_; }
    std::string url() const { return server_.url(); }
    std::vector<RecordedRequest> requests() const { return server_.requests(); }

private:
    ServerModel model_;
    ReferenceServer server_;
};

}  // namespace zorvan::testing
