#pragma once
// What a session's status answer changes in its history record.
#include "app/history/entry.hpp"
#include "server_api/session_status.hpp"

namespace zorvan::app {

// Uploaded or published settles a record kept as not confirmed, which then takes the answer's
// claim expiry; a confirmed record keeps its own. A certificate fills certificateUrl and
// publicId; else an expired session sets expired; else nothing changes.
void apply_session_status(Entry& entry, const api::SessionStatus& status);

}  // namespace zorvan::app
