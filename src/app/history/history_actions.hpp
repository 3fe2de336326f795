#pragma once
// What the page does with the history of sent reports, apart from asking the server: list it,
// forget one report, forget them all. Each change is one load-change-save under the store's
// process-wide lock. Failures are the page's plain texts.
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/history/entry.hpp"
#include "base/result.hpp"

namespace zorvan::app {

inline constexpr std::string_view kNoDataFolderText = "no data folder";

// The records in file order; none without a data folder or history.json (the load may rewrite
// the file through the claim expiry rule). A history that is there and could not be read is the
// read's failure text, never an empty list.
base::Result<std::vector<Entry>, std::string> list_history(const AppHandle& app);

// Removes every record of the session (exact comparison) and saves the list, also when nothing
// was removed: without a file this writes the empty list. The failure is "no data folder" or
// the save's text.
base::Result<base::Unit, std::string> remove_history(const AppHandle& app, std::string_view session_id);

// Deletes history.json under the same locks as every change; a file that is not there counts as
// deleted. The folder and anything else in it stay. The failure is "no data folder", the lock's
// text or the deletion's.
base::Result<base::Unit, std::string> clear_history(const AppHandle& app);

// The first record of the session, or null.
Entry* find_entry(std::vector<Entry>& entries, std::string_view session_id);

}  // namespace zorvan::app
