#pragma once
// The keys a history record shares in history.json and in the page's answer: everything from
// sentAt on, written the same way for an Entry and a HistoryItem.
#include "base/json_writer.hpp"

namespace zorvan::app {

template <class Record>
void write_record_tail(base::JsonWriter& w, const Record& r) {
    w.key("sentAt"), w.u64(r.sent_at);
    w.key("manufacturer"), w.opt_string(r.manufacturer);
    w.key("model"), w.opt_string(r.model);
    w.key("gradeLetter"), w.opt_string(r.grade_letter);
    w.key("gradeScore"), w.opt_f64(r.grade_score);
    w.key("claimCode"), w.opt_string(r.claim_code);
    w.key("claimUrl"), w.opt_string(r.claim_url);
    w.key("claimExpiresAt"), w.string(r.claim_expires_at);
    w.key("certificateUrl"), w.opt_string(r.certificate_url);
    w.key("publicId"), w.opt_string(r.public_id);
    w.key("expired"), w.boolean(r.expired);
}

}  // namespace zorvan::app
