#pragma once
// Upload sessions: asking the server for one (the identifiers that bind the coming upload to
// it, its bearer token and the claim), and the shared record that keeps the winning client with
// the server's answer for every later request of the session.
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/fallback.hpp"
#include "server_api/record_reader.hpp"

namespace zorvan::api {

inline constexpr std::string_view kSessionsPath = "/api/v1/sessions";

// The server's answer to a session request; every key is a required text.
struct CreatedSession {
    std::string session_id;         // sessionId: report session id, path segment, history key
    std::string upload_token;       // uploadToken: bearer token; never shown, never logged
    std::string nonce;              // written into the report's session
    std::string claim_code;         // claimCode
    std::string claim_url;          // claimUrl
    std::string upload_expires_at;  // uploadExpiresAt: kept, not enforced
    std::string claim_expires_at;   // claimExpiresAt: kept; the page's expiry comes from the upload
    bool operator==(const CreatedSession&) const = default;
};

const RecordReader<CreatedSession>& created_session_reader();

// One upload session: the client whose session request succeeded (with its proxy, if any) and
// the server's answer. Built once the scan succeeded, never changed, shared by reference.
struct UploadSession {
    ApiClient client;
    CreatedSession created;
};

// {"app":{"version":"<client version>"}}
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
