#pragma once
// The page's view of the history: records without the server address and the upload token,
// written as one compact JSON array.
#include <string>
#include <vector>

#include "app/history/entry.hpp"

namespace zorvan::app {

std::vector<HistoryItem> to_history_items(const std::vector<Entry>& entries);

// Compact JSON array; "[]" for none.
std::string write_history_items(const std::vector<HistoryItem>& items);

}  // namespace zorvan::app
