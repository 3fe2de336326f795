#pragma once
// The server's answer about one upload session: its stage and, once the seller published it,
// the public certificate. Read for the session just uploaded (through the client that created
// it) and for each pending history record (at the server it was sent to, with the fallback).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/fallback.hpp"
#include "server_api/sessions.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

enum class SessionState { Created, Uploaded, Published, Expired };

inline constexpr std::array<std::string_view, 4> kSessionStateWords = {"created", "uploaded", "published", "expired"};

inline std::span<const std::string_view> enum_words(SessionState) { return kSessionStateWords; }
inline std::string_view to_text(SessionState s) { return kSessionStateWords[static_cast<std::size_t>(s)]; }

struct Certificate {
    std::string public_id;  // publicId
    std::string url;
    bool operator==(const Certificate&) const = default;
};

template <base::FieldsOf<Certificate> R, class F>
void describe(R& r, F&& f) {
    f("publicId", r.public_id, kIdText);
    f("url", r.url, kAddressText);
}

inline std::string_view record_name(const Certificate&) { return "Certificate"; }

struct SessionStatus {
    SessionState status = SessionState::Created;
    std::string claim_expires_at;  // claimExpiresAt, carried as received
    std::optional<Certificate> certificate;
    bool operator==(const SessionStatus&) const = default;
};

template <base::FieldsOf<SessionStatus> R, class F>
void describe(R& r, F&& f) {
    f("status", r.status);
    f("claimExpiresAt", r.claim_expires_at, kTimeText);
    f("certificate", r.certificate);
}

inline std::string_view record_name(const SessionStatus&) { return "SessionStatus"; }

// "/api/v1/sessions/{id}", the id inserted as it is.
std::string session_status_path(std::string_view session_id);

// GET of the session's status with its bearer token; one request, no retry. Only the session's
// id and token are read.
base::Result<SessionStatus, ApiError> get_session_status(const ApiClient& client, const CreatedSession& session);

// Body of the blocking poll task: the status through the session's own client (no fallback).
base::Result<SessionStatus, ApiError> run_session_status(std::shared_ptr<const UploadSession> session);

// One history record to ask about: its session at the server it was sent to.
struct StatusQuery {
    std::string session_id;
    std::string server;  // the base address the upload used, as it was recorded
    std::string upload_token;
    std::string claim_expires_at;
};

// The status of one record whose query succeeded; the id is the record's, not the server's.
struct EntryStatus {
    std::string session_id;
    SessionStatus status;
};

// No query of a refresh starts after this long: a page waits for the refresh's answer.
inline constexpr std::uint64_t kRefreshBudgetMs = 60'000;

// Body of the blocking refresh task: asks each record in turn, directly and then through the
// proxies (the user's setting read once for the whole run), and answers the statuses of the
// records whose query succeeded, in record order. A failed record is left out silently.
//
// So that a refresh cannot keep the page waiting for minutes: once a server could not be
// reached on any route, its later records are not asked in this run (they stay pending, as a
// failed query leaves them); and no query starts once kRefreshBudgetMs have passed.
std::vector<EntryStatus> run_session_status_with_proxy(win::Environment& env, win::UserProxySettings& user_proxy,
                                                       win::Clock& clock, std::vector<StatusQuery> queries,
                                                       const ClientBuilder& build = build_api_client);

}  // namespace zorvan::api
