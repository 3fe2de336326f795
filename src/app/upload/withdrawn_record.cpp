#include "app/upload/withdrawn_record.hpp"

#include <algorithm>

#include "app/history/history_store.hpp"

namespace zorvan::app {

base::Result<Withdrawal, IoError> withdraw_unconfirmed_record(const AppHandle& app, const std::filesystem::path& path,
                                                              const std::string& session_id,
                                                              const std::string& claim_code,
                                                              const std::vector<Entry>& cut) {
    const LogSink log = state_log_sink(app);
    auto lock = lock_history_for(path, kTaskLockWait, FolderUse::Existing);
    if (!lock) return base::make_err(std::move(lock).error().error);
    auto loaded = load_history_to_change(lock.value(), path, app.platform().clock, log);
    if (!loaded) return base::make_err(std::move(loaded).error());
    std::vector<Entry>& entries = loaded.value().entries;
    const auto written =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.session_id == session_id; });
    if (written == entries.end() || !written->unconfirmed || written->claim_code != claim_code) {
        return Withdrawal::ChangedMeanwhile;
    }
    entries.erase(written);
    for (const Entry& back : cut) {
        if (entries.size() >= kHistoryLimit) break;
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.session_id == back.session_id; });
        if (!listed) entries.push_back(back);
    }
    auto saved = save_history(path, entries, loaded.value().found, log);
    if (!saved) return base::make_err(std::move(saved).error());
    return Withdrawal::Removed;
}

}  // namespace zorvan::app
