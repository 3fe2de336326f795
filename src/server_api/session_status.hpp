#pragma once
// The server's answer about one upload session: its stage and, once the seller published it,
// the public certificate.
#include <optional>
#include <string>

namespace zorvan::api {

enum class SessionState { Created, Uploaded, Published, Expired };

struct Certificate {
    std::string public_id;  // publicId
    std::string url;
    bool operator==(const Certificate&) const = default;
};

struct SessionStatus {
    SessionState status = SessionState::Created;
    std::string claim_expires_at;  // claimExpiresAt, carried as received
    std::optional<Certificate> certificate;
    bool operator==(const SessionStatus&) const = default;
};

}  // namespace zorvan::api
