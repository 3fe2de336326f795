#include "app/history/status_update.hpp"

namespace zorvan::app {

void apply_session_status(Entry& entry, const api::SessionStatus& status) {
    // The server holds the report: a record kept without its upload's answer is settled, and
    // takes the claim expiry of this answer, the server's latest word (the record had only the
    // session's from its creation).
    if (status.status == api::SessionState::Uploaded || status.status == api::SessionState::Published) {
        if (entry.unconfirmed) entry.claim_expires_at = status.claim_expires_at;
        entry.unconfirmed = false;
    }
    if (status.certificate) {
        entry.certificate_url = status.certificate->url;
        entry.public_id = status.certificate->public_id;
    } else if (status.status == api::SessionState::Expired) {
        entry.expired = true;
    }
}

}  // namespace zorvan::app
