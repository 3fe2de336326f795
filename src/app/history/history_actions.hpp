#pragma once
// What the page does with the history of sent reports, apart from asking the server: list it,
// forget one report, forget them all. The list never waits for a lock; each change is one
// load-change-save under the store's locks, waited for at most kWindowLockWait in all, since
// these run on the window's thread. Failures are the page's plain texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/history/entry.hpp"
#include "app/history/history_store.hpp"
#include "base/result.hpp"

namespace zorvan::app {

inline constexpr std::string_view kNoDataFolderText = "no data folder";

// The records in file order; none without a data folder or history.json (the load may rewrite
// the file through the claim expiry rule). A history that is there and could not be read, or a
// file there that is not a history, is a failure text, never an empty list.
base::Result<std::vector<Entry>, std::string> list_history(const AppHandle& app);

// Removes every record of the session (exact comparison) and saves the list, also when nothing
// was removed: without a file this writes the empty list, and a file that is not a history is
// kept aside first (its name in the outcome). The failure is "no data folder" or the save's text.
base::Result<ChangeOutcome, std::string> remove_history(const AppHandle& app, std::string_view session_id);

// Clears the history under the same locks as every change (clear_history_file): deletes
// history.json, or keeps aside one that is not a history; a file that is not there counts as
// deleted. The folder and anything else in it stay. Given the sessions of the list the person was
// shown, it deletes nothing when the file holds any report that was not among them (the person
// never saw what would go). The failure is "no data folder", the lock's
// text, the read's, kUnshownReportText or the deletion's.
base::Result<ChangeOutcome, std::string> clear_history(
    const AppHandle& app, const std::optional<std::vector<std::string>>& shown = std::nullopt);

// The set-aside button: sets history.json aside only when, under the locks, it does not read as a
// history; otherwise changes nothing and gives the records it holds. The failure is "no data
// folder", the lock's text or the read's.
base::Result<SetAsideOutcome, std::string> set_aside_history(const AppHandle& app);

// The copies of history.json set aside that stand in the data folder now (file names in number
// order), and the folder's full path, so the page can say where they are. None without a data
// folder or when the folder is not there. The failure is the text of a folder that is there and
// could not be opened.
struct KeptCopies {
    std::string folder;
    std::vector<std::string> names;
};
base::Result<KeptCopies, std::string> kept_history_copies(const AppHandle& app);

// The first record of the session, or null.
Entry* find_entry(std::vector<Entry>& entries, std::string_view session_id);

}  // namespace zorvan::app
