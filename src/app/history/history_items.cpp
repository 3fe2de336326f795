/*
 * Copies each Entry into a HistoryItem, leaving out the server and upload_token, and writes the
 * items with base::json_text in its default style.
 */
#include "app/history/history_items.hpp"

#include "base/record_writer.hpp"

namespace zorvan::app {

std::vector<HistoryItem> to_history_items(const std::vector<Entry>& entries) {
    std::vector<HistoryItem> items;
    items.reserve(entries.size());
    for (const Entry& e : entries) {
        // The braces follow HistoryItem's member order, so adding or reordering a member there
        // must be matched here.
        items.push_back(HistoryItem{e.session_id, e.sent_at, e.manufacturer, e.model, e.grade_letter, e.grade_score,
                                    e.claim_code, e.claim_url, e.claim_expires_at, e.certificate_url, e.public_id,
                                    e.expired, e.unconfirmed});
    }
    return items;
}

std::string write_history_items(const std::vector<HistoryItem>& items) { return base::json_text(items); }

}  // namespace zorvan::app
