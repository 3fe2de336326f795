/*
 * Simulates the backend's /api/v1 endpoints in memory: sessions, verifications, pickup codes,
 * diagnostics reports and first-run versions, all guarded by one mutex. ServerStandIn installs
 * ServerModel::answer as its ReferenceServer's script, together with the server's base URL, so
 * every request passes through it. answer first applies any one-shot hold on a scan upload or a
 * status read, then redirect rules, then a kept-upload answer, then fail_next overrides, and only
 * then route, which validates and mutates the model. The control methods only set these one-shot
 * or standing knobs under the same lock and are consumed by later requests.
 */
#include "support/server_stand_in.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>
#include <utility>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace zorvan::testing {

namespace {

constexpr std::string_view kApi = "/api/v1";

// Formats UTC time as "YYYY-MM-DDTHH:MM:SSZ", which is 20 characters and fits the 32-byte buffer.
std::string iso_after(std::chrono::seconds from_now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + from_now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

ScriptedAnswer json_of(int status, base::JsonWriter& w) { return json_answer(status, w.take()); }

// The path without a query.
std::string_view path_of(const RecordedRequest& request) {
    std::string_view target = request.target;
    // Without a '?', find gives npos and the whole target is kept.
    return target.substr(0, target.find('?'));
}

// Splits "/a/b/c" into {"a","b","c"}.
std::vector<std::string> segments(std::string_view path) {
    // Empty segments are dropped, so "//a//b/" gives {"a","b"} and an empty path gives {}.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        // When no further '/' exists, find gives npos and min clamps the end to the path size.
        const std::size_t end = std::min(path.find('/', i), path.size());
        out.emplace_back(path.substr(i, end - i));
        i = end;
    }
    return out;
}

std::optional<nlohmann::json> parse_body(const RecordedRequest& request) {
    auto value = base::parse_json_value(request.body);
    if (!value) return std::nullopt;
    return std::move(value).value();
}

bool has_text(const nlohmann::json& object, const char* key) {
    // Yields false for a non-object, such as an array body or a missing key.
    return object.is_object() && object.contains(key) && object[key].is_string();
}

// The body carries {"app":{"version":text}}.
bool carries_app_version(const nlohmann::json& body) {
    return body.is_object() && body.contains("app") && has_text(body["app"], "version");
}

std::optional<std::string> bearer_of(const RecordedRequest& request) {
    const auto value = request.header("authorization");
    // The prefix "Bearer " is matched case-sensitively, though the header name is found
    // case-insensitively; "Bearer abc" yields "abc".
    if (!value || value->rfind("Bearer ", 0) != 0) return std::nullopt;
    return value->substr(7);
}

// The scan report names the session it was made for.
bool report_matches(const nlohmann::json& report, const std::string& id, const std::string& nonce) {
    if (!report.is_object() || !report.contains("session")) return false;
    const auto& session = report["session"];
    // Both fields must be strings equal to the session's own id and nonce.
    return has_text(session, "id") && has_text(session, "nonce") && session["id"] == id && session["nonce"] == nonce;
}

}  // namespace

// Produces {"error":{"code":...,"message":...}} with the given status.
ScriptedAnswer error_envelope(int status, std::string_view code, std::string_view message) {
    base::JsonWriter w;
    w.begin_object();
    w.key("error");
    w.begin_object();
    w.key("code");
    w.string(code);
    w.key("message");
    w.string(message);
    w.end_object();
    w.end_object();
    return json_of(status, w);
}

ScriptedAnswer ServerModel::answer(const RecordedRequest& request, std::string_view base_url) {
    // unique_lock rather than lock_guard, because the holds below must release it while sleeping.
    std::unique_lock lock(mutex_);
    const std::string_view path = path_of(request);
    if (scan_upload_hold_.count() > 0 && request.method == "PUT" && path.starts_with("/api/v1/sessions/") &&
        path.ends_with("/scan")) {
        // exchange zeroes the hold, so only the next matching upload waits.
        const auto hold = std::exchange(scan_upload_hold_, std::chrono::milliseconds(0));
        ++held_scan_uploads_;
        // The counter is bumped before sleeping, so the main loop can report the hold while it
        // lasts. Unlocking lets other requests and control calls proceed meanwhile.
        lock.unlock();
        std::this_thread::sleep_for(hold);
        lock.lock();
    }
    if (status_hold_.count() > 0 && request.method == "GET" && path.starts_with("/api/v1/sessions/") &&
        path.find('/', std::string_view("/api/v1/sessions/").size()) == std::string_view::npos) {
        const auto hold = std::exchange(status_hold_, std::chrono::milliseconds(0));
        ++held_statuses_;
        lock.unlock();
        std::this_thread::sleep_for(hold);
        lock.lock();
    }
    // Redirect rules are checked before the kept-upload answer, so a matching redirect leaves
    // taken_upload_answer_ pending.
    if (auto redirected = redirect_for(request, base_url)) return *std::move(redirected);
    if (taken_upload_answer_ && request.method == "PUT" && path.starts_with("/api/v1/sessions/") &&
        path.ends_with("/scan")) {
        (void)route(request, base_url);
        return *std::exchange(taken_upload_answer_, std::nullopt);
    }
    // Overrides are tried in insertion order; the first one whose method and prefix match is used
    // once and removed.
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        if (it->method == request.method && path.starts_with(it->prefix)) {
            ScriptedAnswer answer = std::move(it->answer);
            overrides_.erase(it);
            return answer;
        }
    }
    return route(request, base_url);
}

ScriptedAnswer ServerModel::route(const RecordedRequest& request, std::string_view base_url) {
    const std::string_view path = path_of(request);
    // "/api/v1/sessions/s-1-ab/scan" becomes {"sessions","s-1-ab","scan"}; a path outside /api/v1
    // yields no parts and gets a 404.
    const std::vector<std::string> parts = segments(path.starts_with(kApi) ? path.substr(kApi.size()) : "");
    const std::string& method = request.method;
    const auto not_found = [&] { return error_envelope(404, "not_found", "no such resource"); };
    const auto bad_body = [] { return error_envelope(400, "invalid_payload", "the request body is not valid"); };
    if (!path.starts_with(kApi) || parts.empty()) return not_found();

    // POST /app/first-run
    if (parts == std::vector<std::string>{"app", "first-run"} && method == "POST") {
        const auto body = parse_body(request);
        if (!body || !has_text(*body, "version")) return bad_body();
        first_runs_.push_back((*body)["version"].get<std::string>());
        base::JsonWriter w;
        w.begin_object();
        w.key("ok");
        w.boolean(true);
        w.end_object();
        return json_of(200, w);
    }

    // POST /diagnostics
    if (parts == std::vector<std::string>{"diagnostics"} && method == "POST") {
        const auto body = parse_body(request);
        if (!body || !body->is_object() || !has_text(*body, "stage") || !has_text(*body, "log")) return bad_body();
        // The raw body text is kept, not the parsed value.
        diagnostics_.push_back(request.body);
        base::JsonWriter w;
        w.begin_object();
        w.key("id");
        // The id is "PR-", the report count, "-" and 6 hex digits; the first report is "PR-1-"
        // followed by random hex.
        w.string("PR-" + std::to_string(diagnostics_.size()) + "-" + random_hex(3));
        w.end_object();
        return json_of(201, w);
    }

    if (parts[0] == "sessions") {
        if (parts.size() == 1 && method == "POST") {
            const auto body = parse_body(request);
            if (!body || !carries_app_version(*body)) return bad_body();
            StandInSession s;
            // Ids look like "s-", the shared counter, "-" and 8 hex digits. The token has 48 hex
            // characters, the nonce 24 and the claim code 8.
            s.id = fresh_id("s");
            s.token = random_hex(24);
            s.nonce = random_hex(12);
            s.claim_code = random_hex(4);
            s.claim_expires_at = iso_after(std::chrono::hours(24 * 7));
            base::JsonWriter w;
            w.begin_object();
            w.key("sessionId");
            w.string(s.id);
            w.key("uploadToken");
            w.string(s.token);
            w.key("nonce");
            w.string(s.nonce);
            w.key("claimCode");
            w.string(s.claim_code);
            std::string claim_url = std::string(base_url) + "/claim/" + s.claim_code;
            if (claim_url_bytes_) {
                claim_url += "?pad=";
                if (claim_url.size() < *claim_url_bytes_) claim_url.append(*claim_url_bytes_ - claim_url.size(), 'x');
                claim_url_bytes_.reset();
            }
            w.key("claimUrl");
            w.string(claim_url);
            w.key("uploadExpiresAt");
            w.string(iso_after(std::chrono::hours(1)));
            w.key("claimExpiresAt");
            w.string(s.claim_expires_at);
            w.end_object();
            // session_order_ remembers creation order for sessions().
            session_order_.push_back(s.id);
            sessions_[s.id] = std::move(s);
            return json_of(201, w);
        }
        if (parts.size() < 2) return not_found();
        const auto it = sessions_.find(parts[1]);
        if (it == sessions_.end()) return not_found();
        StandInSession& s = it->second;
        // The token is checked before method and path, so any request on a known session without
        // the right bearer gets 401; a missing header compares unequal too.
        if (bearer_of(request) != s.token) return error_envelope(401, "unauthorized", "bad upload token");
        if (parts.size() == 2 && method == "GET") {
            // Status reads count only once a scan exists. With publish_after_reads 3, reads 1 and
            // 2 after an upload show status_after_upload and read 3 shows "published".
            if (s.scan) {
                ++s.status_reads;
                if (settings_.publish_after_reads && s.status_reads >= *settings_.publish_after_reads) {
                    s.status = "published";
                }
            }
            base::JsonWriter w;
            w.begin_object();
            w.key("status");
            w.string(s.status);
            w.key("claimExpiresAt");
            w.string(s.claim_expires_at);
            w.key("certificate");
            // A certificate object is given only when published; otherwise it is null.
            if (s.status == "published") {
                w.begin_object();
                w.key("publicId");
                w.string(s.id);  // bare, as the server gives it; the page writes the "ZV-" prefix
                w.key("url");
                w.string(std::string(base_url) + "/c/ZV-" + s.id);
                w.end_object();
            } else {
                w.null();
            }
            w.end_object();
            return json_of(200, w);
        }
        if (parts.size() == 3 && parts[2] == "scan" && method == "PUT") {
            const auto body = parse_body(request);
            // The report must name this session's id and nonce, or the answer is 400.
            if (!body || !report_matches(*body, s.id, s.nonce)) return bad_body();
            s.scan = request.body;
            s.status = settings_.status_after_upload;
            // Resetting the count makes publish-after count from this latest upload.
            s.status_reads = 0;
            base::JsonWriter w;
            w.begin_object();
            // claimCode is included only when the settings give one.
            if (settings_.upload_claim_code) {
                w.key("claimCode");
                w.string(*settings_.upload_claim_code);
            }
            w.key("claimExpiresAt");
            w.string(s.claim_expires_at);
            w.key("grade");
            w.begin_object();
            w.key("score");
            w.opt_f64(settings_.grade.score);
            w.key("letter");
            w.opt_string(settings_.grade.letter);
            w.key("partial");
            w.boolean(settings_.grade.partial);
            w.end_object();
            w.end_object();
            return json_of(200, w);
        }
        if (parts.size() == 3 && parts[2] == "screen-test" && method == "PUT") {
            const auto body = parse_body(request);
            if (!body || !body->is_object()) return bad_body();
            // The body is validated first, so an invalid body on an expired session still gets
            // 400, not 410.
            if (s.status == "expired") return error_envelope(410, "expired", "the session has expired");
            s.screen_tests.push_back(request.body);
            base::JsonWriter w;
            w.begin_object();
            w.key("ok");
            w.boolean(true);
            w.end_object();
            return json_of(200, w);
        }
        return not_found();
    }

    if (parts[0] == "verifications") {
        if (parts.size() == 1 && method == "POST") {
            const auto body = parse_body(request);
            if (!body || !has_text(*body, "code") || !carries_app_version(*body)) return bad_body();
            // Codes are looked up but not removed, so one code can start any number of
            // verifications.
            const auto code = pickup_codes_.find((*body)["code"].get<std::string>());
            if (code == pickup_codes_.end()) return error_envelope(400, "invalid_code", "unknown or expired code");
            StandInVerification v;
            v.id = fresh_id("v");
            v.token = random_hex(24);
            v.nonce = random_hex(12);
            v.code = code->first;
            v.certificate = code->second;
            base::JsonWriter w;
            w.begin_object();
            w.key("verificationId");
            w.string(v.id);
            w.key("uploadToken");
            w.string(v.token);
            w.key("nonce");
            w.string(v.nonce);
            w.key("uploadExpiresAt");
            w.string(iso_after(std::chrono::minutes(15)));
            w.key("certificate");
            w.begin_object();
            w.key("publicId");
            w.string(v.certificate.public_id);
            w.key("model");
            w.opt_string(v.certificate.model);
            w.key("testedAt");
            w.string(v.certificate.tested_at);
            w.end_object();
            w.end_object();
            verification_order_.push_back(v.id);
            verifications_[v.id] = std::move(v);
            return json_of(201, w);
        }
        // Apart from creation, only PUT /verifications/ID/scan exists.
        if (parts.size() != 3 || parts[2] != "scan" || method != "PUT") return not_found();
        const auto it = verifications_.find(parts[1]);
        if (it == verifications_.end()) return not_found();
        StandInVerification& v = it->second;
        if (bearer_of(request) != v.token) return error_envelope(401, "unauthorized", "bad upload token");
        const auto body = parse_body(request);
        if (!body || !report_matches(*body, v.id, v.nonce)) return bad_body();
        v.scan = request.body;
        // verdict_json is spliced in as raw text; main only stores it after checking that it
        // parses as an object.
        return json_answer(200, "{\"result\":" + settings_.verdict_json + "}");
    }
    return not_found();
}

// Called from answer with mutex_ held. The first rule in insertion order whose method and prefix
// match wins.
std::optional<ScriptedAnswer> ServerModel::redirect_for(const RecordedRequest& request, std::string_view base_url) {
    const std::string_view path = path_of(request);
    const auto it = std::find_if(redirects_.begin(), redirects_.end(), [&](const StandInRedirect& r) {
        return r.method == request.method && path.starts_with(r.prefix);
    });
    if (it == redirects_.end()) return std::nullopt;
    // The rule is copied because erasing invalidates the iterator.
    const StandInRedirect redirect = *it;
    if (!redirect.every) redirects_.erase(it);
    // A kept rule runs route for its effects before redirecting, and route's answer is dropped.
    if (redirect.keep) (void)route(request, base_url);
    // An empty location redirects to the same URL, query included, such as base_url +
    // "/api/v1/sessions?x=1".
    return redirect_answer(redirect.status,
                           redirect.location.empty() ? std::string(base_url) + request.target : redirect.location);
}

void ServerModel::redirect_requests(StandInRedirect redirect) {
    std::lock_guard lock(mutex_);
    redirects_.push_back(std::move(redirect));
}

void ServerModel::stop_redirects() {
    std::lock_guard lock(mutex_);
    redirects_.clear();
}

void ServerModel::fail_next(std::string method, std::string path_prefix, ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    overrides_.push_back({std::move(method), std::move(path_prefix), std::move(answer)});
}

std::string ServerModel::issue_pickup_code(StandInCertificate certificate) {
    std::lock_guard lock(mutex_);
    // Draws six-digit codes from 100000 to 999999 and redraws until the code is unused.
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::string code;
    do {
        code = std::to_string(100000 + rng() % 900000);
    } while (pickup_codes_.contains(code));
    pickup_codes_[code] = std::move(certificate);
    return code;
}

void ServerModel::add_pickup_code(std::string code, StandInCertificate certificate) {
    std::lock_guard lock(mutex_);
    // A code already present gets its certificate replaced.
    pickup_codes_[std::move(code)] = std::move(certificate);
}

void ServerModel::hold_next_scan_upload(std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex_);
    // A new hold replaces one not yet used; zero disables it, because answer checks count() > 0.
    scan_upload_hold_ = hold;
}

void ServerModel::take_next_scan_upload_answering(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    taken_upload_answer_ = std::move(answer);
}

void ServerModel::hold_next_status(std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex_);
    status_hold_ = hold;
}

// The counters only grow; the main loop prints one line for each increase it has not yet seen.
unsigned ServerModel::held_statuses() const {
    std::lock_guard lock(mutex_);
    return held_statuses_;
}

unsigned ServerModel::held_scan_uploads() const {
    std::lock_guard lock(mutex_);
    return held_scan_uploads_;
}

void ServerModel::pad_next_claim_url(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    claim_url_bytes_ = bytes;
}

bool ServerModel::set_session_status(const std::string& session_id, const std::string& status) {
    // Unknown statuses and unknown sessions both return false.
    if (status != "created" && status != "uploaded" && status != "published" && status != "expired") return false;
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(session_id);
    if (it == sessions_.end()) return false;
    it->second.status = status;
    return true;
}

void ServerModel::set_settings(StandInSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

StandInSettings ServerModel::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::vector<StandInSession> ServerModel::sessions() const {
    std::lock_guard lock(mutex_);
    std::vector<StandInSession> out;
    // at() finds every id, because each id enters session_order_ and sessions_ together in route.
    for (const auto& id : session_order_) out.push_back(sessions_.at(id));
    return out;
}

std::vector<StandInVerification> ServerModel::verifications() const {
    std::lock_guard lock(mutex_);
    std::vector<StandInVerification> out;
    for (const auto& id : verification_order_) out.push_back(verifications_.at(id));
    return out;
}

std::vector<std::string> ServerModel::diagnostics() const {
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

std::vector<std::string> ServerModel::first_runs() const {
    std::lock_guard lock(mutex_);
    return first_runs_;
}

std::string ServerModel::fresh_id(std::string_view prefix) {
    // counter_ is shared by sessions and verifications and is only called from route under the
    // lock, giving ids like "v-2-" plus 8 hex digits.
    return std::string(prefix) + "-" + std::to_string(++counter_) + "-" + random_hex(4);
}

std::string ServerModel::random_hex(std::size_t bytes) {
    // Each byte becomes two lowercase hex digits, so the output has 2 × bytes characters; 0xA7
    // gives "a7".
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned>(rng() & 0xFF);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

ServerStandIn::ServerStandIn(StandInSettings settings, std::uint16_t port, std::optional<TlsFiles> tls)
    : model_(std::move(settings)), server_(std::move(tls), port) {
    const std::string base = server_.url();
    server_.answer_with([this, base](const RecordedRequest& request) -> std::optional<ScriptedAnswer> {
        // model_.answer always returns a value, so ReferenceServer's queued and default answers
        // are never reached.
        return model_.answer(request, base);
    });
}

}  // namespace zorvan::testing
