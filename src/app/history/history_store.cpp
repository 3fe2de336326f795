#include "app/history/history_store.hpp"

#include <algorithm>
#include <utility>

#include "app/app_handle.hpp"
#include "app/data_folder/data_folder.hpp"
#include "app/history/claim_expiry.hpp"
#include "app/history/history_file.hpp"
#include "app/state/app_state.hpp"
#include "app/state/log.hpp"
#include "app/state/now.hpp"

namespace zorvan::app {

namespace fs = std::filesystem;

namespace {

using IoResult = base::Result<base::Unit, IoError>;

// The history lock's state, guarded by its own recursive mutex. Leaked: a thread still
// saving at exit must not find it destroyed.
struct LockState {
    std::recursive_mutex mutex;
    int depth = 0;
    // The folder locks the outermost holder took, released when it unlocks.
    std::vector<std::pair<fs::path, FolderLock>> folder_locks;
};

LockState& lock_state() {
    static auto* state = new LockState;
    return *state;
}

// A holder below the outermost one: the load runs inside a load-change-save sequence.
bool inside_sequence() { return lock_state().depth > 1; }

// Keeps the folder's lock for the rest of the outermost sequence. Best effort: where the lock
// file cannot be had (a read-only folder), the save's own unique temporary still keeps the
// file whole, and the save fails there anyway.
bool hold_folder_lock(const DataFolder& folder, std::string_view file_name) {
    auto& state = lock_state();
    for (const auto& held : state.folder_locks) {
        if (held.first == folder.path()) return true;
    }
    auto taken = FolderLock::take(folder, std::string(file_name) + ".lock");
    if (!taken.ok()) return false;
    state.folder_locks.emplace_back(folder.path(), std::move(taken).value());
    return true;
}

// A history.json that is not a history (a link, a pipe, too large, not valid), or that is
// there but cannot be read (a failing disk), is moved aside instead of being replaced: its
// records would be lost otherwise. When even the move fails, the save fails and the file stays.
IoResult keep_invalid_file(const DataFolder& folder, const std::string& name, const LogSink& log) {
    auto bytes = folder.read_file(name, kHistoryFileLimit);
    std::string_view fault = "was not valid";
    if (bytes.ok()) {
        if (read_history_text(bytes.value()).ok()) return base::Unit{};
    } else {
        switch (bytes.error().kind) {
            // Nothing there to keep; a folder in the file's place makes the rename fail.
            case FileFault::Kind::Missing:
            case FileFault::Kind::Folder: return base::Unit{};
            case FileFault::Kind::Link: fault = "was a link"; break;
            case FileFault::Kind::NotAFile: fault = "was not a plain file"; break;
            case FileFault::Kind::TooLarge: fault = "was too large"; break;
            case FileFault::Kind::Unreadable: fault = "could not be read"; break;
        }
    }
    auto aside = folder.keep_aside(name, [&](const std::string& dropped) {
        if (log)
            log("history file copy " + dropped + " deleted: only the last " + std::to_string(kKeptAsideCopies) +
                " are kept");
    });
    if (!aside.ok()) return base::make_err(std::move(aside).error());
    if (log) log("history file " + std::string(fault) + "; kept it as " + aside.value());
    return base::Unit{};
}

IoError history_too_large(std::size_t bytes) {
    return IoError{0, "the history would take " + std::to_string(bytes) + " bytes, more than the " +
                          std::to_string(kHistoryFileLimit) + " it may hold; nothing was changed"};
}

}  // namespace

void HistoryMutex::lock() {
    auto& state = lock_state();
    state.mutex.lock();
    ++state.depth;
}

bool HistoryMutex::try_lock() {
    auto& state = lock_state();
    if (!state.mutex.try_lock()) return false;
    ++state.depth;
    return true;
}

void HistoryMutex::unlock() {
    auto& state = lock_state();
    if (--state.depth == 0) state.folder_locks.clear();
    state.mutex.unlock();
}

HistoryLock lock_history() {
    static auto* mutex = new HistoryMutex;
    return HistoryLock(*mutex);
}

std::optional<fs::path> history_path(const AppHandle& app) {
    auto dir = app.local_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "history.json";
}

std::vector<Entry> load_history(const fs::path& path, win::Clock& clock, const LogSink& log) {
    auto lock = lock_history();
    // A sequence that will save needs the folder lock from here on, so it makes the folder
    // the lock lives in; a plain read leaves a missing folder missing.
    auto folder = DataFolder::open(path.parent_path(), inside_sequence());
    if (!folder.ok()) return {};
    const std::string name = path.filename().string();
    hold_folder_lock(folder.value(), name);
    auto bytes = folder.value().read_file(name, kHistoryFileLimit);
    if (!bytes.ok()) return {};
    auto parsed = read_history_text(bytes.value());
    if (!parsed.ok()) return {};
    std::vector<Entry> entries = std::move(parsed.value());
    // Writing the expired claims back only tidies the file: the entries returned are already
    // right, and a failed write leaves the old file, whose claims the next load expires again.
    if (apply_claim_expiry(entries, unix_ms_now(clock))) (void)save_history(path, entries, log);
    return entries;
}

IoResult save_history(const fs::path& path, const std::vector<Entry>& entries, const LogSink& log) {
    // What the load would refuse is never written: the change is refused and the file stays.
    const std::string text = write_history_text(entries);
    if (text.size() > kHistoryFileLimit) return base::make_err(history_too_large(text.size()));
    auto lock = lock_history();
    auto opened = DataFolder::open(path.parent_path(), true);
    if (!opened.ok()) return base::make_err(std::move(opened).error());
    const DataFolder& folder = opened.value();
    const std::string name = path.filename().string();
    // Under the folder lock no other process is mid-save: any temporary there is a leftover.
    if (hold_folder_lock(folder, name)) folder.remove_stale_temporaries(name);
    auto temporary = folder.write_temporary(name, text);
    if (!temporary.ok()) return base::make_err(std::move(temporary).error());
    if (auto kept = keep_invalid_file(folder, name, log); !kept.ok()) {
        folder.discard(temporary.value());
        return kept;
    }
    return folder.commit(temporary.value(), name);
}

LogSink state_log_sink(const AppHandle& app) {
    const std::shared_ptr<AppState>& state = app.shared_state();
    return [state](std::string line) { append_log(*state, std::move(line)); };
}

IoResult record_sent_report(const AppHandle& app, Entry entry) {
    const auto path = history_path(app);
    if (!path) return base::Unit{};
    const LogSink log = state_log_sink(app);
    auto lock = lock_history();
    std::vector<Entry> entries = load_history(*path, app.platform().clock, log);
    std::erase_if(entries, [&](const Entry& e) { return e.session_id == entry.session_id; });
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kHistoryLimit) entries.resize(kHistoryLimit);
    return save_history(*path, entries, log);
}

}  // namespace zorvan::app
