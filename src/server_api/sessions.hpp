#pragma once
// Upload sessions: asking the server for one (the identifiers that bind the coming upload to
// it, its bearer token and the claim), and the shared record that keeps the winning client with
// the server's answer for every later request of the session.
#include <memory>
#include <string>
#include <vector>

#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/client_app.hpp"
#include "server_api/fallback.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

inline constexpr std::string_view kSessionsPath = "/api/v1/sessions";

// The body of a session request.
struct SessionRequest {
    ClientApp app;
};

template <base::FieldsOf<SessionRequest> R, class F>
void describe(R& r, F&& f) {
    f("app", r.app);
}

// The server's answer to a session request; every field is a required text of bounded length.
struct CreatedSession {
    std::string session_id;    // report session id, path segment, history key
    std::string upload_token;  // bearer token; never shown, never logged
    std::string nonce;         // written into the report's session
    std::string claim_code;
    std::string claim_url;
    std::string upload_expires_at;  // kept, not enforced
    std::string claim_expires_at;   // kept; the page's expiry comes from the upload
    bool operator==(const CreatedSession&) const = default;
};

template <base::FieldsOf<CreatedSession> R, class F>
void describe(R& r, F&& f) {
    f("sessionId", r.session_id, kIdText);
    f("uploadToken", r.upload_token, kTokenText);
    f("nonce", r.nonce, kNonceText);
    f("claimCode", r.claim_code, kCodeText);
    f("claimUrl", r.claim_url, kAddressText);
    f("uploadExpiresAt", r.upload_expires_at, kTimeText);
    f("claimExpiresAt", r.claim_expires_at, kTimeText);
}

inline std::string_view record_name(const CreatedSession&) { return "CreatedSession"; }

// One upload session: the client whose session request succeeded (with its proxy, if any) and
// the server's answer. Built once the scan succeeded, never changed, shared by reference.
struct UploadSession {
    ApiClient client;
    CreatedSession created;
};

// The SessionRequest of the client's version.
std::string session_request_body(const ApiClient& client);

// POST /api/v1/sessions; one request, no retry.
base::Result<CreatedSession, ApiError> create_session(const ApiClient& client);

// Body of the blocking session task: create_session directly, then through the proxies
// (environment first, then the given list) when the failure calls for another route. Gives
// the client that succeeded with the session.
base::Result<Routed<CreatedSession>, ApiError> run_session_create(win::Environment& env, std::string base,
                                                                  std::vector<std::string> proxies,
                                                                  const ClientBuilder& build = build_api_client);

}  // namespace zorvan::api
