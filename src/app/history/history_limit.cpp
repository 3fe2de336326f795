/*
 * Caps the list by counting only the records that take a place.
 */
#include "app/history/history_limit.hpp"

#include <utility>

namespace zorvan::app {

bool takes_a_place(const Entry& entry) { return !entry.unconfirmed || !entry.claim_code; }

void keep_within_limit(std::vector<Entry>& entries) {
    std::vector<Entry> kept;
    kept.reserve(entries.size());
    std::size_t placed = 0;
    for (Entry& e : entries) {
        // placed grows only for records that take a place. With 50 already placed, each later
        // placing record is dropped, while non-placing ones are kept.
        if (takes_a_place(e) && ++placed > kHistoryLimit) continue;
        kept.push_back(std::move(e));
    }
    entries = std::move(kept);
}

}  // namespace zorvan::app
