#pragma once
// What a session's status answer changes in its history record.
#include "app/history/entry.hpp"
#include "server_api/session_status.hpp"

namespace zorvan::app {

// A certificate fills certificateUrl and publicId; else an expired session sets expired; else
// nothing changes. The answer's own claim expiry is not copied.
void apply_session_status(Entry& entry, const api::SessionStatus& status);

}  // namespace zorvan::app
