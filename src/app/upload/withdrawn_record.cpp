/*
 * Removes a send's not-confirmed record from the history file while holding the history lock. The
 * list is loaded for change and the session's first record is looked up. Only when that record is
 * still unconfirmed and still carries the same claim code is it erased; the rest is then trimmed
 * to the limit and saved. The three other outcomes return without writing anything.
 */
#include "app/upload/withdrawn_record.hpp"

#include <algorithm>
#include <vector>

#include "app/history/entry.hpp"
#include "app/history/history_limit.hpp"
#include "app/history/history_store.hpp"

namespace zorvan::app {

base::Result<Withdrawal, IoError> withdraw_unconfirmed_record(const AppHandle& app, const std::filesystem::path& path,
                                                              const std::string& session_id,
                                                              const std::string& claim_code) {
    const LogSink log = state_log_sink(app);
    auto lock = lock_history_for(path, kTaskLockWait, FolderUse::Existing);
    // The lock's failure wraps an IoError in its `error` member, and only that inner error is
    // handed back.
    if (!lock) return base::make_err(std::move(lock).error().error);
    auto loaded = load_history_to_change(lock.value(), path, app.platform().clock, log);
    if (!loaded) return base::make_err(std::move(loaded).error());
    std::vector<Entry>& entries = loaded.value().entries;
    // Only the first record of the session is judged; a later one with the same id is left in
    // place.
    const auto written =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.session_id == session_id; });
    // Gone is tested first, then Confirmed, then ChangedMeanwhile, and none of them saves, so the
    // file stays as it was read.
    if (written == entries.end()) return Withdrawal::Gone;
    if (!written->unconfirmed) return Withdrawal::Confirmed;
    if (written->claim_code != claim_code) return Withdrawal::ChangedMeanwhile;
    entries.erase(written);
    keep_within_limit(entries);
    auto saved = save_history(path, entries, loaded.value().found, log);
    if (!saved) return base::make_err(std::move(saved).error());
    return Withdrawal::Removed;
}

}  // namespace zorvan::app
