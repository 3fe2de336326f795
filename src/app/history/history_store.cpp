#include "app/history/history_store.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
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

// The history lock's bookkeeping: its recursive mutex, how deep the holder is in it and the
// folder locks it took. Leaked: a thread still saving at exit must not find it destroyed.
struct HistoryLockBooks {
    std::recursive_mutex mutex;
    int depth = 0;
    // The folder locks the outermost holder took, released when it unlocks.
    std::vector<std::pair<fs::path, FolderLock>> folder_locks;
};

HistoryLockBooks& history_lock_books() {
    static auto* books = new HistoryLockBooks;
    return *books;
}

// Whether a step may go on without the folder lock when its file cannot be had (a read-only
// folder): a plain read may, since a save is atomic; a change never does.
enum class LockNeed { Required, IfPossible };

IoError lock_error(const std::string& name, const IoError& error) {
    if (error.code == EWOULDBLOCK) return IoError{0, name + " is in use by another copy of the program"};
    return IoError{0, name + ".lock could not be opened: " + error.describe()};
}

// Keeps the folder's lock for the rest of the outermost sequence. Another copy of the program
// that holds it longer than kFolderLockWait fails the step: the caller may be the window's thread.
base::Result<base::Unit, IoError> hold_folder_lock(const DataFolder& folder, const std::string& name, LockNeed need) {
    auto& books = history_lock_books();
    for (const auto& held : books.folder_locks) {
        if (held.first == folder.path()) return base::Unit{};
    }
    auto taken = FolderLock::take(folder, name + ".lock", kFolderLockWait);
    if (!taken.ok()) {
        if (need == LockNeed::IfPossible && taken.error().code != EWOULDBLOCK) return base::Unit{};
        return base::make_err(lock_error(name, taken.error()));
    }
    books.folder_locks.emplace_back(folder.path(), std::move(taken).value());
    return base::Unit{};
}

IoError changed_while_read(const std::string& name) { return IoError{0, name + " changed while it was read"}; }

// What stands in history.json's place, read once. Only a failed read is an error; a file that is
// not a history reads as empty and is kept aside by the save that replaces it.
//
// A text that does not parse may be a piece of a good file: another program (a sync tool, an
// editor) may have been rewriting it in place as it was read. So it is judged not a history only
// when, looked at again a moment later, it is the same file, unchanged; else the read failed.
base::Result<LoadedHistory, IoError> read_found(const DataFolder& folder, const std::string& name) {
    using Kind = FoundFile::Kind;
    auto read = folder.read_file(name, kHistoryFileLimit);
    if (!read.ok()) {
        const FileFault& fault = read.error();
        switch (fault.kind) {
            // A folder in the file's place is not moved aside: the save's rename refuses it.
            case FileFault::Kind::Missing:
            case FileFault::Kind::Folder: return LoadedHistory{{}, {Kind::Missing, {}}};
            case FileFault::Kind::Link: return LoadedHistory{{}, {Kind::NotAHistory, "was a link"}};
            case FileFault::Kind::NotAFile: return LoadedHistory{{}, {Kind::NotAHistory, "was not a plain file"}};
            case FileFault::Kind::TooLarge: return LoadedHistory{{}, {Kind::NotAHistory, "was too large"}};
            case FileFault::Kind::Changed: return base::make_err(changed_while_read(name));
            case FileFault::Kind::Unreadable: break;
        }
        return base::make_err(IoError{0, name + " could not be read: " + fault.error.describe()});
    }
    auto parsed = read_history_text(read.value().bytes);
    if (parsed.ok()) return LoadedHistory{std::move(parsed.value()), {Kind::History, {}}};
    std::this_thread::sleep_for(kSettleTime);
    auto again = folder.read_file(name, kHistoryFileLimit);
    if (!again.ok() || again.value().stamp != read.value().stamp || again.value().bytes != read.value().bytes)
        return base::make_err(changed_while_read(name));
    return LoadedHistory{{}, {Kind::NotAHistory, "was not valid"}};
}

// Moves aside a history.json that the sequence's load found not to be a history, so that the
// save replacing it loses none of its records. When the move fails, the save fails and the file
// stays; a file that went away meanwhile needs no keeping.
IoResult keep_invalid_file(const DataFolder& folder, const std::string& name, const FoundFile& found,
                           const LogSink& log) {
    if (found.kind != FoundFile::Kind::NotAHistory) return base::Unit{};
    auto aside = folder.keep_aside(name, [&](const std::string& dropped) {
        if (log)
            log("history file copy " + dropped + " deleted: only the last " + std::to_string(kKeptAsideCopies) +
                " are kept");
    });
    if (!aside.ok()) {
        if (aside.error().code == ENOENT) return base::Unit{};
        return base::make_err(std::move(aside).error());
    }
    if (log) log("history file " + found.fault + "; kept it as " + aside.value());
    return base::Unit{};
}

// The load of both kinds, in an open folder under the history lock: the records after the claim
// expiry rule, whose write-back only tidies the file (the entries returned are already right,
// and a failed write leaves the old file, whose claims the next load expires again).
base::Result<LoadedHistory, IoError> load_in(const DataFolder& folder, const fs::path& path, win::Clock& clock,
                                             const LogSink& log, LockNeed need) {
    const std::string name = path.filename().string();
    if (auto held = hold_folder_lock(folder, name, need); !held.ok()) return base::make_err(std::move(held).error());
    auto loaded = read_found(folder, name);
    if (!loaded.ok()) return loaded;
    LoadedHistory& history = loaded.value();
    if (apply_claim_expiry(history.entries, unix_ms_now(clock))) {
        if (save_history(path, history.entries, history.found, log).ok())
            history.found = {FoundFile::Kind::History, {}};
    }
    return loaded;
}

IoError history_too_large(std::size_t bytes) {
    return IoError{0, "the history would take " + std::to_string(bytes) + " bytes, more than the " +
                          std::to_string(kHistoryFileLimit) + " it may hold; nothing was changed"};
}

}  // namespace

void HistoryMutex::lock() {
    auto& books = history_lock_books();
    books.mutex.lock();
    ++books.depth;
}

bool HistoryMutex::try_lock() {
    auto& books = history_lock_books();
    if (!books.mutex.try_lock()) return false;
    ++books.depth;
    return true;
}

void HistoryMutex::unlock() {
    auto& books = history_lock_books();
    if (--books.depth == 0) books.folder_locks.clear();
    books.mutex.unlock();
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

base::Result<std::vector<Entry>, IoError> read_history(const fs::path& path, win::Clock& clock, const LogSink& log) {
    auto lock = lock_history();
    // A plain read leaves a missing folder missing, and writes nothing when it could not read.
    auto folder = DataFolder::open(path.parent_path(), false);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT) return std::vector<Entry>{};
        return base::make_err(std::move(folder).error());
    }
    auto loaded = load_in(folder.value(), path, clock, log, LockNeed::IfPossible);
    if (!loaded.ok()) return base::make_err(std::move(loaded).error());
    return std::move(loaded.value().entries);
}

std::vector<Entry> load_history(const fs::path& path, win::Clock& clock, const LogSink& log) {
    auto entries = read_history(path, clock, log);
    if (!entries.ok()) return {};
    return std::move(entries).value();
}

base::Result<LoadedHistory, IoError> load_history_to_change(const HistoryLock& held, const fs::path& path,
                                                            win::Clock& clock, const LogSink& log) {
    (void)held;  // the caller's lock keeps the folder lock from this load to its save
    // The sequence will save: it makes the folder, in which the folder lock lives.
    auto folder = DataFolder::open(path.parent_path(), true);
    if (!folder.ok()) return base::make_err(std::move(folder).error());
    return load_in(folder.value(), path, clock, log, LockNeed::Required);
}

IoResult save_history(const fs::path& path, const std::vector<Entry>& entries, const FoundFile& replacing,
                      const LogSink& log) {
    // What the load would refuse is never written: the change is refused and the file stays.
    const std::string text = write_history_text(entries);
    if (text.size() > kHistoryFileLimit) return base::make_err(history_too_large(text.size()));
    auto lock = lock_history();
    auto opened = DataFolder::open(path.parent_path(), true);
    if (!opened.ok()) return base::make_err(std::move(opened).error());
    const DataFolder& folder = opened.value();
    const std::string name = path.filename().string();
    if (auto held = hold_folder_lock(folder, name, LockNeed::Required); !held.ok())
        return base::make_err(std::move(held).error());
    // Under the folder lock no other process is mid-save: any temporary there is a leftover.
    folder.remove_stale_temporaries(name);
    auto temporary = folder.write_temporary(name, text);
    if (!temporary.ok()) return base::make_err(std::move(temporary).error());
    if (auto kept = keep_invalid_file(folder, name, replacing, log); !kept.ok()) {
        folder.discard(temporary.value());
        return kept;
    }
    return folder.commit(temporary.value(), name);
}

IoResult delete_history(const fs::path& path) {
    auto lock = lock_history();
    auto folder = DataFolder::open(path.parent_path(), false);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT) return base::Unit{};
        return base::make_err(std::move(folder).error());
    }
    const std::string name = path.filename().string();
    if (auto held = hold_folder_lock(folder.value(), name, LockNeed::Required); !held.ok())
        return base::make_err(std::move(held).error());
    // unlinkat removes the name itself, never what a link there points to.
    if (::unlinkat(folder.value().fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        return base::make_err(IoError::from_errno(errno));
    ::fsync(folder.value().fd());
    return base::Unit{};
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
    auto loaded = load_history_to_change(lock, *path, app.platform().clock, log);
    if (!loaded.ok()) return base::make_err(std::move(loaded).error());
    std::vector<Entry>& entries = loaded.value().entries;
    std::erase_if(entries, [&](const Entry& e) { return e.session_id == entry.session_id; });
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kHistoryLimit) entries.resize(kHistoryLimit);
    return save_history(*path, entries, loaded.value().found, log);
}

}  // namespace zorvan::app
