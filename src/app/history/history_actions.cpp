/*
 * Runs the page's history actions on the window's thread. Each one first asks history_path for the
 * file's place. Without one, the list and the kept copies give an empty answer, while the changes
 * fail with kNoDataFolderText. Changes take the history lock and do their work through
 * history_store while holding it. Every failure is turned into its describe() text.
 */
#include "app/history/history_actions.hpp"

#include <algorithm>
#include <cerrno>

#include "app/data_folder/data_folder.hpp"
#include "app/history/history_refusal_texts.hpp"
#include "app/history/history_store.hpp"

namespace zorvan::app {

base::Result<std::vector<Entry>, std::string> list_history(const AppHandle& app) {
    const auto path = history_path(app);
    if (!path) return std::vector<Entry>{};
    auto entries = read_history(*path, app.platform().clock, state_log_sink(app));
    // A history that is there but unreadable becomes its error text, never an empty list.
    if (!entries) return base::make_err(entries.error().describe());
    return std::move(entries).value();
}

base::Result<ChangeOutcome, std::string> remove_history(const AppHandle& app, std::string_view session_id) {
    const auto path = history_path(app);
    if (!path) return base::make_err(std::string(kNoDataFolderText));
    const LogSink log = state_log_sink(app);
    // Remove asks for the lock with FolderUse::Create, while clear and set-aside ask with
    // FolderUse::Existing.
    auto lock = lock_history_for(*path, kWindowLockWait, FolderUse::Create);
    // The lock's failure carries an IoError in its error member; that member's text is returned.
    if (!lock) return base::make_err(lock.error().error.describe());
    // The load happens under the lock just taken, so no other change can slip in between this read
    // and the save.
    auto loaded = load_history_to_change(lock.value(), *path, app.platform().clock, log);
    if (!loaded) return base::make_err(loaded.error().describe());
    std::vector<Entry>& entries = loaded.value().entries;
    // Every matching record goes; with no match the unchanged list is still saved.
    std::erase_if(entries, [&](const Entry& e) { return e.session_id == session_id; });
    auto saved = save_history(*path, entries, loaded.value().found, log);
    if (!saved) return base::make_err(saved.error().describe());
    return std::move(saved).value();
}

base::Result<ChangeOutcome, std::string> clear_history(const AppHandle& app,
                                                       const std::optional<std::vector<std::string>>& shown) {
    const auto path = history_path(app);
    if (!path) return base::make_err(std::string(kNoDataFolderText));
    auto lock = lock_history_for(*path, kWindowLockWait, FolderUse::Existing);
    if (!lock) return base::make_err(lock.error().error.describe());
    auto cleared = clear_history_file(lock.value(), *path, app.platform().clock, shown, state_log_sink(app));
    if (!cleared) return base::make_err(cleared.error().describe());
    return std::move(cleared).value();
}

base::Result<SetAsideOutcome, std::string> set_aside_history(const AppHandle& app) {
    const auto path = history_path(app);
    if (!path) return base::make_err(std::string(kNoDataFolderText));
    auto lock = lock_history_for(*path, kWindowLockWait, FolderUse::Existing);
    if (!lock) return base::make_err(lock.error().error.describe());
    auto done = set_aside_unless_history(lock.value(), *path, app.platform().clock, state_log_sink(app));
    if (!done) return base::make_err(done.error().describe());
    return std::move(done).value();
}

base::Result<KeptCopies, std::string> kept_history_copies(const AppHandle& app) {
    const auto path = history_path(app);
    if (!path) return KeptCopies{};
    // Starts with the folder path and no names, which is the answer when the folder does not
    // exist.
    KeptCopies copies{path->parent_path().string(), {}};
    auto folder = DataFolder::open(path->parent_path(), false);
    if (!folder) {
        // Only ENOENT counts as no copies; any other open failure goes through folder_failure,
        // which names the folder in the text.
        if (folder.error().code == ENOENT) return copies;
        return base::make_err(folder_failure(path->parent_path(), folder.error()).describe());
    }
    // Only the set-aside copies of the history file's own name are listed.
    copies.names = folder.value().kept_aside_copies(path->filename().string());
    return copies;
}

Entry* find_entry(std::vector<Entry>& entries, std::string_view session_id) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.session_id == session_id; });
    // The pointer addresses the vector's storage; it goes stale once the vector reallocates or
    // that record is erased.
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace zorvan::app
