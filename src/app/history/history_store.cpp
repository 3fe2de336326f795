#include "app/history/history_store.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

#include "app/app_handle.hpp"
#include "app/data_folder/data_folder.hpp"
#include "app/data_folder/quiet_watch.hpp"
#include "app/history/claim_expiry.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_limit.hpp"
#include "app/history/history_refusal_texts.hpp"
#include "app/state/app_state.hpp"
#include "app/state/log.hpp"
#include "app/state/now.hpp"

namespace zorvan::app {

namespace fs = std::filesystem;

namespace {

using ChangeResult = base::Result<ChangeOutcome, IoError>;

// The history lock's bookkeeping: its recursive mutex, how deep the holder is in it, how long a
// folder lock taken inside it may be waited for, and the folder locks it took. Leaked: a thread
// still saving at exit must not find it destroyed.
struct HistoryLockBooks {
    std::recursive_mutex mutex;
    int depth = 0;
    std::chrono::steady_clock::time_point folder_lock_until;
    // The folder locks the outermost holder took, released when it unlocks.
    std::vector<std::pair<fs::path, FolderLock>> folder_locks;
    // Whether the holder is waiting for a folder lock another process holds: read without the
    // mutex by a thread that could not have it, to tell whose change it waits behind.
    std::atomic<bool> waiting_for_folder{false};
};

HistoryLockBooks& history_lock_books() {
    static auto* books = new HistoryLockBooks;
    return *books;
}

// Counts one more level of the history lock, just taken; the outermost level sets the end of
// the wait for folder locks.
void entered(std::chrono::steady_clock::time_point folder_lock_until) {
    auto& books = history_lock_books();
    if (++books.depth == 1) books.folder_lock_until = folder_lock_until;
}

// Whether a step may go on without the folder lock: a plain read may (a save is atomic, and a
// read only tidies the file when it holds the lock); a change never does.
enum class LockNeed { Required, IfFree };

LockFailure lock_failure(const fs::path& folder, const std::string& name, const LockFault& fault) {
    if (fault.busy) return {IoError{0, name + std::string(kLockedByAnotherProcess)}, true};
    // The lock file is opened for writing, and made when it is not there: a refusal is a write's.
    if (refused_to_this_user(fault.error)) return {write_failure(folder, name + ".lock", fault.error), false};
    // EWOULDBLOCK at the open is another program's lease on the lock file: it lets go in time.
    return {IoError{0, name + ".lock could not be opened: " + fault.error.describe()}, fault.error.code == EWOULDBLOCK};
}

// Keeps the folder's lock for the rest of the outermost sequence, waiting for it until the end
// that sequence's lock set (a plain read does not wait).
base::Result<bool, LockFailure> hold_folder_lock(const DataFolder& folder, const std::string& name, LockNeed need) {
    auto& books = history_lock_books();
    for (const auto& held : books.folder_locks) {
        if (held.first == folder.path()) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(books.folder_lock_until -
                                                                            std::chrono::steady_clock::now());
    const auto wait = need == LockNeed::IfFree ? std::chrono::milliseconds(0) : std::max(left, {});
    books.waiting_for_folder.store(true, std::memory_order_release);
    auto taken = FolderLock::take(folder, name + ".lock", wait);
    books.waiting_for_folder.store(false, std::memory_order_release);
    if (!taken.ok()) {
        if (need == LockNeed::IfFree) return false;
        return base::make_err(lock_failure(folder.path(), name, taken.error()));
    }
    books.folder_locks.emplace_back(folder.path(), std::move(taken).value());
    return true;
}

IoError changed_while_read(const std::string& name) { return IoError{0, name + std::string(kChangedWhileRead)}; }

bool is_changed_while_read(const IoError& error, const std::string& name) {
    return error.code == 0 && error.description == name + std::string(kChangedWhileRead);
}

// The name under which the quiet watch knows a file of the folder.
std::string watch_key(const DataFolder& folder, const std::string& name) { return (folder.path() / name).string(); }

// What stands in history.json's place, read once. Only a failed read is an error; a file that is
// not a history reads as empty and is kept aside by the save that replaces it.
//
// A text that does not parse may be a piece of a good file: another program (a sync tool, an
// editor) may be rewriting it in place, and may pause mid-write for as long as it likes. So it is
// judged not a history only once this program has seen the same file stand unchanged for
// kSettledAge by its own monotonic clock (the file's change time may come from another machine's
// clock, or from before a clock step) and a second look finds the same file with the same bytes;
// until then the read failed.
base::Result<LoadedHistory, IoError> read_found(const DataFolder& folder, const std::string& name, win::Clock& clock) {
    using Kind = FoundFile::Kind;
    auto read = folder.read_file(name, kHistoryFileLimit);
    if (!read.ok()) {
        const FileFault& fault = read.error();
        switch (fault.kind) {
            case FileFault::Kind::Missing: return LoadedHistory{{}, {Kind::Missing, {}}};
            // A folder is moved aside as a file is: what it holds stays, and the save can then put
            // the history in its place.
            case FileFault::Kind::Folder: return LoadedHistory{{}, {Kind::NotAHistory, "is a folder", fault.stamp}};
            case FileFault::Kind::Link: return LoadedHistory{{}, {Kind::NotAHistory, "is a link", fault.stamp}};
            case FileFault::Kind::NotAFile:
                return LoadedHistory{{}, {Kind::NotAHistory, "is not a plain file", fault.stamp}};
            case FileFault::Kind::TooLarge: return LoadedHistory{{}, {Kind::NotAHistory, "is too large", fault.stamp}};
            case FileFault::Kind::Changed: return base::make_err(changed_while_read(name));
            case FileFault::Kind::Short: return base::make_err(IoError{0, name + std::string(kNotReadWhole)});
            case FileFault::Kind::Unreadable: break;
        }
        // Refused to this user: reading again will not help, so the person is told where the file is.
        if (refused_to_this_user(fault.error)) return base::make_err(read_refused(folder.path(), name, fault.error));
        return base::make_err(IoError{0, name + " could not be read: " + fault.error.describe()});
    }
    auto parsed = read_history_text(read.value().bytes);
    if (parsed.ok()) return LoadedHistory{std::move(parsed.value()), {Kind::History, {}, read.value().stamp}};
    const Sighting seen = quiet_watch().look(watch_key(folder, name), read.value().stamp, clock.monotonic_ns());
    if (seen.still_ns < static_cast<std::uint64_t>(std::chrono::nanoseconds(kSettledAge).count()))
        return base::make_err(IoError{0, name + std::string(seen.changed ? kChangedMomentsAgo : kNotAHistoryYet)});
    auto again = folder.read_file(name, kHistoryFileLimit);
    if (!again.ok() || again.value().stamp != read.value().stamp || again.value().bytes != read.value().bytes)
        return base::make_err(changed_while_read(name));
    return LoadedHistory{{}, {Kind::NotAHistory, "is not valid", again.value().stamp}};
}

// Moves aside a history.json that the sequence's load found not to be a history, so that the
// save replacing it loses none of its records. Only the very file the load judged is moved: one
// put in its place since (a list restored by hand) fails the step with kChangedWhileRead and
// stays. When the move fails, the step fails and the file stays; a file that went away meanwhile
// needs no keeping. Gives the name it was kept under, or none when there was nothing to keep.
base::Result<std::optional<std::string>, IoError> keep_invalid_file(const DataFolder& folder, const std::string& name,
                                                                    const FoundFile& found, const LogSink& log) {
    if (found.kind != FoundFile::Kind::NotAHistory) return std::optional<std::string>{};
    auto aside = folder.keep_aside_if_same(name, found.stamp);
    if (!aside.ok()) return base::make_err(write_failure(folder.path(), name, aside.error()));
    switch (aside.value().kind) {
        case KeptAside::Kind::Gone: return std::optional<std::string>{};
        case KeptAside::Kind::Replaced: return base::make_err(changed_while_read(name));
        case KeptAside::Kind::Moved: break;
    }
    quiet_watch().forget(watch_key(folder, name));
    if (log) log("history file " + found.fault + "; kept it as " + aside.value().name);
    return std::optional<std::string>(std::move(aside.value().name));
}

// The load of both kinds, in an open folder under the history lock: the records after the claim
// expiry rule, whose write-back only tidies the file (the entries returned are already right,
// and a failed or skipped write leaves the old file, whose claims the next load expires again).
// The write-back needs the folder lock: a plain read that could not have it at once skips it.
base::Result<LoadedHistory, IoError> load_in(const DataFolder& folder, const fs::path& path, win::Clock& clock,
                                             const LogSink& log, LockNeed need) {
    const std::string name = path.filename().string();
    auto held = hold_folder_lock(folder, name, need);
    if (!held.ok()) return base::make_err(std::move(held).error().error);
    auto loaded = read_found(folder, name, clock);
    const std::uint64_t now_ms = unix_ms_now(clock);
    if (!loaded.ok()) return loaded;
    LoadedHistory& history = loaded.value();
    if (apply_claim_expiry(history.entries, now_ms) && held.value()) {
        if (save_history(path, history.entries, history.found, log).ok())
            history.found = {FoundFile::Kind::History, {}};
    }
    return loaded;
}

// A plain read, with no lock: what the file holds, expired claims cleared in the answer only.
base::Result<LoadedHistory, IoError> read_unlocked(const DataFolder& folder, const fs::path& path, win::Clock& clock) {
    auto loaded = read_found(folder, path.filename().string(), clock);
    const std::uint64_t now_ms = unix_ms_now(clock);
    if (loaded.ok()) (void)apply_claim_expiry(loaded.value().entries, now_ms);
    return loaded;
}

IoError history_too_large(std::size_t bytes) {
    return IoError{0, "the history would take " + std::to_string(bytes) + " bytes, more than the " +
                          std::to_string(kHistoryFileLimit) + " it may hold; nothing was changed"};
}

}  // namespace

void HistoryMutex::lock() {
    history_lock_books().mutex.lock();
    entered(std::chrono::steady_clock::now() + kTaskLockWait);
}

bool HistoryMutex::try_lock() {
    if (!history_lock_books().mutex.try_lock()) return false;
    entered(std::chrono::steady_clock::now());
    return true;
}

bool HistoryMutex::try_lock_until(std::chrono::steady_clock::time_point until) {
    // Asked again and again rather than waited for on a timed mutex: the in-process holders keep
    // it for moments, and a plain mutex is one every thread checker follows.
    auto& books = history_lock_books();
    while (!books.mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    entered(until);
    return true;
}

void HistoryMutex::unlock() {
    auto& books = history_lock_books();
    if (--books.depth == 0) books.folder_locks.clear();
    books.mutex.unlock();
}

namespace {
HistoryMutex& history_mutex() {
    static auto* mutex = new HistoryMutex;
    return *mutex;
}
}  // namespace

HistoryLock lock_history() { return HistoryLock(history_mutex()); }

namespace {

// Both locks: this program's own until `in_process_until`, then the folder's until `folder_until`.
base::Result<HistoryLock, LockFailure> lock_within(const fs::path& path,
                                                   std::chrono::steady_clock::time_point in_process_until,
                                                   std::chrono::steady_clock::time_point folder_until, FolderUse use) {
    const std::string name = path.filename().string();
    HistoryLock lock(history_mutex(), std::defer_lock);
    // Held by another thread of this program past the wait: either that thread is waiting for
    // another copy's lock itself, which is then what holds the history, or this program's own
    // change takes long (a slow disk), and the history is busy for a moment.
    if (!lock.try_lock_until(in_process_until)) {
        if (history_lock_books().waiting_for_folder.load(std::memory_order_acquire))
            return base::make_err(lock_failure(path.parent_path(), name, LockFault{true, {}}));
        return base::make_err(LockFailure{IoError{0, name + std::string(kBusyInThisProgram)}, true});
    }
    auto& books = history_lock_books();
    if (books.depth == 1) books.folder_lock_until = folder_until;
    auto folder = DataFolder::open(path.parent_path(), use == FolderUse::Create);
    if (!folder.ok()) {
        // No folder, nothing in it to guard: the sequence finds no file.
        if (use == FolderUse::Existing && folder.error().code == ENOENT) return lock;
        return base::make_err(LockFailure{folder_failure(path.parent_path(), folder.error()), false});
    }
    auto held = hold_folder_lock(folder.value(), name, LockNeed::Required);
    if (!held.ok()) return base::make_err(std::move(held).error());
    return lock;
}

}  // namespace

base::Result<HistoryLock, LockFailure> lock_history_for(const fs::path& path, std::chrono::milliseconds wait,
                                                        FolderUse use) {
    const auto until = std::chrono::steady_clock::now() + wait;
    return lock_within(path, until, until, use);
}

std::optional<fs::path> history_path(const AppHandle& app) {
    auto dir = app.local_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "history.json";
}

base::Result<std::vector<Entry>, IoError> read_history(const fs::path& path, win::Clock& clock, const LogSink& log) {
    // A plain read leaves a missing folder missing, and writes nothing when it could not read.
    auto folder = DataFolder::open(path.parent_path(), false);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT) return std::vector<Entry>{};
        return base::make_err(folder_failure(path.parent_path(), folder.error()));
    }
    // Never waits: with the locks free at once the claim expiry rule may tidy the file, else the
    // file is read as it stands (another copy saving replaces it whole, by a rename).
    HistoryLock lock(history_mutex(), std::try_to_lock);
    auto loaded = lock.owns_lock() ? load_in(folder.value(), path, clock, log, LockNeed::IfFree)
                                   : read_unlocked(folder.value(), path, clock);
    if (!loaded.ok()) return base::make_err(std::move(loaded).error());
    const FoundFile& found = loaded.value().found;
    if (found.kind == FoundFile::Kind::NotAHistory)
        return base::make_err(IoError{0, path.filename().string() + " " + found.fault + std::string(kKeptAsItStands)});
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
    if (!folder.ok()) return base::make_err(folder_failure(path.parent_path(), folder.error()));
    return load_in(folder.value(), path, clock, log, LockNeed::Required);
}

base::Result<ChangeOutcome, IoError> save_history(const fs::path& path, const std::vector<Entry>& entries,
                                                  const FoundFile& replacing, const LogSink& log) {
    // What the load would refuse is never written: the change is refused and the file stays.
    const std::string text = write_history_text(entries);
    if (text.size() > kHistoryFileLimit) return base::make_err(history_too_large(text.size()));
    auto lock = lock_history();
    auto opened = DataFolder::open(path.parent_path(), true);
    if (!opened.ok()) return base::make_err(folder_failure(path.parent_path(), opened.error()));
    const DataFolder& folder = opened.value();
    const std::string name = path.filename().string();
    if (auto held = hold_folder_lock(folder, name, LockNeed::Required); !held.ok())
        return base::make_err(std::move(held).error().error);
    // Under the folder lock no other process is mid-save: any temporary there is a leftover.
    folder.remove_stale_temporaries(name);
    auto temporary = folder.write_temporary(name, text);
    if (!temporary.ok()) return base::make_err(write_failure(folder.path(), name, temporary.error()));
    auto kept = keep_invalid_file(folder, name, replacing, log);
    if (!kept.ok()) {
        folder.discard(temporary.value());
        return base::make_err(std::move(kept).error());
    }
    if (auto committed = folder.commit(temporary.value(), name); !committed.ok())
        return base::make_err(write_failure(folder.path(), name, committed.error()));
    return ChangeOutcome{std::move(kept).value()};
}

base::Result<ChangeOutcome, IoError> clear_history_file(const HistoryLock& held, const fs::path& path,
                                                        win::Clock& clock,
                                                        const std::optional<std::vector<std::string>>& shown,
                                                        const LogSink& log) {
    (void)held;  // the caller's locks keep a report from landing between the look and the deletion
    auto folder = DataFolder::open(path.parent_path(), false);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT) return ChangeOutcome{};
        return base::make_err(folder_failure(path.parent_path(), folder.error()));
    }
    const std::string name = path.filename().string();
    // What is deleted is what was read: a file that could not be read is left as it is, and one
    // that is not a history is kept aside, as a save keeps it, since its records were never shown.
    // Read as it stands, with no claim expiry write-back: that would only be deleted.
    if (auto held = hold_folder_lock(folder.value(), name, LockNeed::Required); !held.ok())
        return base::make_err(std::move(held).error().error);
    auto loaded = read_found(folder.value(), name, clock);
    if (!loaded.ok()) return base::make_err(std::move(loaded).error());
    const LoadedHistory& found = loaded.value();
    if (found.found.kind == FoundFile::Kind::Missing) return ChangeOutcome{};
    if (found.found.kind == FoundFile::Kind::NotAHistory) {
        auto kept = keep_invalid_file(folder.value(), name, found.found, log);
        if (!kept.ok()) return base::make_err(std::move(kept).error());
        return ChangeOutcome{std::move(kept).value()};
    }
    if (shown) {
        for (const Entry& e : found.entries) {
            if (std::find(shown->begin(), shown->end(), e.session_id) == shown->end())
                return base::make_err(IoError{0, std::string(kUnshownReportText)});
        }
    }
    // The locks keep out other copies, not a person or another program: a file put in the list's
    // place since the read (a list restored by hand), or the same file written since, was never
    // looked at and is left as it stands.
    auto removed = folder.value().remove_if_same(name, found.found.stamp);
    if (!removed.ok()) return base::make_err(write_failure(folder.value().path(), name, removed.error()));
    if (removed.value() == Removal::Replaced) return base::make_err(changed_while_read(name));
    return ChangeOutcome{};
}

base::Result<SetAsideOutcome, IoError> set_aside_unless_history(const HistoryLock& held, const fs::path& path,
                                                                win::Clock& clock, const LogSink& log) {
    (void)held;  // the caller's locks keep another copy from replacing the file between look and move
    auto folder = DataFolder::open(path.parent_path(), false);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT) return SetAsideOutcome{{}, {}, true};
        return base::make_err(folder_failure(path.parent_path(), folder.error()));
    }
    const std::string name = path.filename().string();
    // The locks keep out other copies, not a person or another program putting a file in the
    // list's place: when what stands there is no longer what was judged, it is judged again. A
    // file that stands there only moments does not read as a history yet (the read says so), so
    // a few judgments are enough.
    for (int judged = 1;; ++judged) {
        auto loaded = load_in(folder.value(), path, clock, log, LockNeed::Required);
        if (!loaded.ok()) return base::make_err(std::move(loaded).error());
        LoadedHistory& found = loaded.value();
        if (found.found.kind != FoundFile::Kind::NotAHistory)
            return SetAsideOutcome{{}, std::move(found.entries), found.found.kind == FoundFile::Kind::Missing};
        auto kept = keep_invalid_file(folder.value(), name, found.found, log);
        if (kept.ok()) {
            // Gone between the look and the move: nothing stands there now.
            const bool absent = !kept.value().has_value();
            return SetAsideOutcome{std::move(kept).value(), {}, absent};
        }
        if (!is_changed_while_read(kept.error(), name) || judged == 3) return base::make_err(std::move(kept).error());
    }
}

LogSink state_log_sink(const AppHandle& app) {
    const std::shared_ptr<AppState>& state = app.shared_state();
    return [state](std::string line) { append_log(*state, std::move(line)); };
}

namespace {

// One try of the record: the error, and whether trying again may help (the history was busy, or
// its read failed or met a change; a failed save or a lock file that cannot be opened is final).
struct RecordTry {
    ChangeResult result;
    bool again = false;
};

RecordTry try_record(const fs::path& path, const Entry& entry, win::Clock& clock, const LogSink& log) {
    // This program's own lock is held for moments (another task's change): waited for. The
    // folder lock, which another copy may hold for long, is asked once a try: the waits between
    // tries are the platform clock's, as the send's are.
    const auto now = std::chrono::steady_clock::now();
    auto lock = lock_within(path, now + kTaskLockWait, now, FolderUse::Create);
    if (!lock.ok()) {
        const bool busy = lock.error().busy;
        return {base::make_err(std::move(lock).error().error), busy};
    }
    auto loaded = load_history_to_change(lock.value(), path, clock, log);
    if (!loaded.ok()) {
        // A read the system refuses this user stays refused until the person changes a
        // permission: the send is told at once instead of waiting out kRecordWait.
        const bool again = !is_refusal_text(loaded.error());
        return {base::make_err(std::move(loaded).error()), again};
    }
    std::vector<Entry>& entries = loaded.value().entries;
    std::erase_if(entries, [&](const Entry& e) { return e.session_id == entry.session_id; });
    entries.insert(entries.begin(), entry);
    keep_within_limit(entries);
    // A file put in the history's place after the load judged it is read again by the next try.
    ChangeResult saved = save_history(path, entries, loaded.value().found, log);
    const bool again = !saved.ok() && is_changed_while_read(saved.error(), path.filename().string());
    return {std::move(saved), again};
}

}  // namespace

ChangeResult record_sent_report(const AppHandle& app, Entry entry,
                                const std::function<void(const std::string&)>& on_wait) {
    const auto path = history_path(app);
    if (!path) return ChangeOutcome{};
    const LogSink log = state_log_sink(app);
    win::Clock& clock = app.platform().clock;
    // The send's own clock: the platform's, so a test's clock decides when the record gives up.
    const std::uint64_t until = clock.monotonic_ns() + std::chrono::nanoseconds(kRecordWait).count();
    // While the program ends, its end waits for this record: it tries for as long as that wait.
    RunningSends& sends = app.shared_state()->sends;
    bool told = false;
    for (;;) {
        RecordTry attempt = try_record(*path, entry, clock, log);
        if (attempt.result.ok() || !attempt.again) return std::move(attempt.result);
        if (clock.monotonic_ns() >= until && !sends.end_waits()) return std::move(attempt.result);
        if (!told) {
            log("history busy (" + attempt.result.error().describe() + "); the record waits");
            if (on_wait) on_wait(attempt.result.error().describe());
            told = true;
        }
        clock.sleep_ms(static_cast<std::uint32_t>(kRecordRetryPause.count()));
    }
}

}  // namespace zorvan::app
