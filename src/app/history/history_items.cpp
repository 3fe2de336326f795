#include "app/history/history_items.hpp"

#include "base/json_writer.hpp"

namespace zorvan::app {

std::vector<HistoryItem> to_history_items(const std::vector<Entry>& entries) {
    std::vector<HistoryItem> items;
    items.reserve(entries.size());
    for (const Entry& e : entries) {
        items.push_back(HistoryItem{e.session_id, e.sent_at, e.manufacturer, e.model, e.grade_letter, e.grade_score,
                                    e.claim_code, e.claim_url, e.claim_expires_at, e.certificate_url, e.public_id,
                                    e.expired});
    }
    return items;
}

std::string write_history_items(const std::vector<HistoryItem>& items) {
    base::JsonWriter w;
    w.begin_array();
    for (const HistoryItem& i : items) {
        w.begin_object();
        w.key("sessionId"), w.string(i.session_id);
        w.key("sentAt"), w.u64(i.sent_at);
        w.key("manufacturer"), w.opt_string(i.manufacturer);
        w.key("model"), w.opt_string(i.model);
        w.key("gradeLetter"), w.opt_string(i.grade_letter);
        w.key("gradeScore"), w.opt_f64(i.grade_score);
        w.key("claimCode"), w.opt_string(i.claim_code);
        w.key("claimUrl"), w.opt_string(i.claim_url);
        w.key("claimExpiresAt"), w.string(i.claim_expires_at);
        w.key("certificateUrl"), w.opt_string(i.certificate_url);
        w.key("publicId"), w.opt_string(i.public_id);
        w.key("expired"), w.boolean(i.expired);
        w.end_object();
    }
    w.end_array();
    return w.take();
}

}  // namespace zorvan::app
