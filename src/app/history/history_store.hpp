#pragma once
// The history of sent reports in history.json, in the application's local data folder. Every
// operation reads the whole file; a change writes the whole file again under a fresh
// temporary name, flushed to disk and then moved over the old file.
//
// Two locks serialise the store's changes. Within the process, the history lock: each load and
// save, and each whole load-change-save sequence that takes a HistoryLock around it. Across
// processes (two copies of the program saving at once), an advisory lock on history.json.lock in
// the data folder, taken with the history lock (or by the first load or save inside it) and held
// until the outermost holder lets go. So neither two threads nor two processes lose each other's
// change: a record whose save succeeded is in the file afterwards. Every change (a save, the
// deletion) needs both locks: when the folder lock's file cannot be had the change fails and
// nothing is written. A plain read takes neither: a save is an atomic rename, so a read always
// finds a whole file; only the claim expiry rule's write-back needs the locks, and a read skips it
// when they are not free at once.
//
// How long a step waits for the locks depends on where it runs. The window's thread never waits
// on anything outside the process: its changes wait kWindowLockWait in all, the history lock
// included, and then fail with kLockedByAnotherProcess when another copy holds the folder lock (or a
// thread of this program waits for it) and with kBusyInThisProgram when a thread of this program
// holds the history for longer (a save on a slow disk); opening the lock file or history.json never
// blocks (another program's lease fails the open at once).
// Tasks wait kTaskLockWait. The record of a sent report, the only copy of its claim code, waits
// and tries again for kRecordWait. No lock is held across a network wait: callers fetch first,
// then lock, load, change and save. The history lock is taken before any state lock (the store
// may append to the log while holding it; `log` stays the innermost lock).
//
// The file holds bearer tokens: on Linux the folders the store creates are 0700 and the file
// 0600, and no link is ever followed in the data folder (app/data_folder/data_folder.hpp). A save
// writes a temporary of its own unique name, removed again when the save fails, so a failed save
// leaves history.json as it was.
//
// A read that failed is not an empty history. A load-change-save sequence starts with
// load_history_to_change, which fails when history.json is there but could not be read (a failing
// disk, no descriptors left, a lease, a read cut short, a file another program was rewriting as
// it was read): the sequence then ends with that failure and the file stays byte for byte. A text
// that does not parse is taken for an invalid file only when this program has seen the file stand
// unchanged for kSettledAge by its own monotonic clock (app/data_folder/quiet_watch.hpp; never by
// the file's change time, which another machine's clock may have set) and a second look finds the
// same file with the same bytes: another program writing it may pause mid-write far longer than
// any pause a reader can afford, so until then a file that does not parse is a failed read.
//
// Only a missing file is an empty history. A file that does not read as a history (a link, a
// pipe, a folder, more than kHistoryFileLimit bytes, not valid) is not one either: the list
// (read_history) fails with its name and kKeptAsItStands while it stands there, and a change
// treats it as no records, but never destroys it: the save that replaces it, the clear, or the
// set-aside button (set_aside_unless_history) first moves it aside to history.json.invalid.N,
// says so in a log line and gives that name in its outcome. Only the entry the load judged is
// moved: the move checks first that the same file, unchanged, still stands there, since a person
// or another program may put a file in its place without the locks. No copy set aside is ever deleted. What the save does with the old file is decided
// from what the sequence's own load found, never from a second look.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_folder/data_folder.hpp"
#include "app/files/io_error.hpp"
#include "app/history/entry.hpp"
#include "app/history/history_limit.hpp"
#include "app/history/history_refusals.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

class AppHandle;

// The most bytes history.json may hold. The store keeps kHistoryLimit records besides the few kept
// not confirmed while their claim holds (history_limit.hpp), far below this (every text a server
// sends is bounded); a larger file is not a history and is never written.
inline constexpr std::size_t kHistoryFileLimit = std::size_t{4} * 1024 * 1024;

// How long a change on the window's thread waits for both locks in all before it fails.
inline constexpr std::chrono::milliseconds kWindowLockWait{100};
// How long a task's change (a status applied from the server) waits for the folder lock.
inline constexpr std::chrono::milliseconds kTaskLockWait{2000};
// How long the record of a sent report waits for a busy history, trying again after a failed or
// changed read: as long as one of the send's own requests may take.
inline constexpr std::chrono::seconds kRecordWait{30};
// The pause between two tries of the record.
inline constexpr std::chrono::milliseconds kRecordRetryPause{100};
// How long this program must have seen a file stand unchanged, by its own monotonic clock, before
// a text in it that does not parse is taken for a file that is not a history rather than one still
// being written.
inline constexpr std::chrono::seconds kSettledAge{10};

// Receives the store's own log lines (the state's log in the program).
using LogSink = std::function<void(std::string)>;

// The process-wide history lock (recursive, so a sequence that holds it can call load_history
// and save_history, which take it themselves), and with it the cross-process folder lock that
// the outermost holder keeps until it unlocks. lock() waits for the history lock as long as it
// takes and gives a later folder lock kTaskLockWait; try_lock_until() gives both the same end.
// Its holders keep it for moments, never across a wait for anything outside the process longer
// than kTaskLockWait.
class HistoryMutex {
public:
    void lock();
    bool try_lock();
    bool try_lock_until(std::chrono::steady_clock::time_point until);
    void unlock();
};

using HistoryLock = std::unique_lock<HistoryMutex>;

[[nodiscard]] HistoryLock lock_history();

// Why the history's locks were not had, in the page's words: kLockedByAnotherProcess or
// kBusyInThisProgram after the file's name (busy: the holder will let go), "history.json.lock
// could not be opened: ..." (busy too when it is another program's lease: its holder will let go),
// a refused write of the lock file or a data folder that could not be opened
// (history_refusal_texts.hpp).
struct LockFailure {
    IoError error;
    bool busy = false;
};

// Whether the data folder is made for the lock when it is not there: a sequence that will save
// makes it; one that only reads or deletes finds nothing to guard without it.
enum class FolderUse { Create, Existing };

// Both locks for a sequence on the history at `path`, waiting at most `wait` for both in all.
[[nodiscard]] base::Result<HistoryLock, LockFailure> lock_history_for(const std::filesystem::path& path,
                                                                      std::chrono::milliseconds wait, FolderUse use);

// <local data folder>/app.zorvan.desktop/history.json, or none without a data folder.
std::optional<std::filesystem::path> history_path(const AppHandle& app);

// What a load found in history.json's place. The save of the same sequence decides from it alone
// what becomes of the old file.
struct FoundFile {
    enum class Kind {
        Missing,  // nothing there
        History,  // a history, read whole
        // A link, a pipe, a folder, too large or not valid: moved aside (never deleted) before a
        // save replaces it, and by a clear or the set-aside button that finds it.
        NotAHistory,
    };
    Kind kind = Kind::Missing;
    std::string fault;  // for NotAHistory: "is a link", "is not valid", ...
    // For NotAHistory and History: the entry as it stood when judged. Only that entry is ever
    // moved aside, and only that file is deleted by a clear.
    FileStamp stamp;
};

struct LoadedHistory {
    std::vector<Entry> entries;
    FoundFile found;
};

// The list and the refresh: the records in file order after the claim expiry rule. A missing data
// folder or history.json is an empty history; one that is there and could not be read is an
// error, and so is a file that does not read as a history (its name, what it is and
// kKeptAsItStands): neither is ever passed off as an empty list. When the rule changed a record
// and both locks are free at once the list is saved, and that save's failure is ignored. Never
// waits for a lock.
base::Result<std::vector<Entry>, IoError> read_history(const std::filesystem::path& path, win::Clock& clock,
                                                       const LogSink& log = {});

// As read_history, with an empty list for every failure: for tests that look at what a file holds.
std::vector<Entry> load_history(const std::filesystem::path& path, win::Clock& clock, const LogSink& log = {});

// The first step of a load-change-save sequence, under the caller's history lock: the records
// after the claim expiry rule (saved as load_history does) and what was found. Fails when the
// data folder or history.json is there but could not be read; the sequence must then end
// without saving. The error's text says which file and the system's error.
base::Result<LoadedHistory, IoError> load_history_to_change(const HistoryLock& held, const std::filesystem::path& path,
                                                            win::Clock& clock, const LogSink& log = {});

// What a change did besides its own work: the name a file that was not a history was kept under,
// when the change set one aside. The person is told once, by the screen that follows.
struct ChangeOutcome {
    std::optional<std::string> kept_as;
};

// Writes the list (see history_file.hpp for the bytes) in place of what the sequence's load
// found there. The error is that of the first step that failed; no temporary remains then. A
// text longer than kHistoryFileLimit, which the next load would refuse, is never written: the
// save fails before touching the folder's files and history.json stays as it was.
base::Result<ChangeOutcome, IoError> save_history(const std::filesystem::path& path, const std::vector<Entry>& entries,
                                                  const FoundFile& replacing, const LogSink& log = {});

// Clears the history under the caller's locks. What it read decides: a history is deleted, unless
// `shown` is given and the file holds a record whose session is not among it (a report sent, or a
// list restored, after the person saw the list): then it fails with kUnshownReportText and
// nothing is deleted, since the person never saw what would go. A file that does not read
// as a history is not deleted but kept aside as a save keeps it (its name in the outcome); one
// that could not be read fails with the read's text and stays. Only the file that was read is
// deleted: one put in its place since, or written since, fails the clear with kChangedWhileRead
// and stays. A file or folder that is not there counts as cleared.
base::Result<ChangeOutcome, IoError> clear_history_file(const HistoryLock& held, const std::filesystem::path& path,
                                                        win::Clock& clock,
                                                        const std::optional<std::vector<std::string>>& shown,
                                                        const LogSink& log = {});

// What the set-aside button found: the name the file was kept under when it did not read as a
// history, or else the records it holds now (none for a missing file), which the screen shows.
// `absent`: no list stands in the file's place now, because there was no data folder or no file
// when it was read, or the file judged not a history was gone by the time it was to be moved.
struct SetAsideOutcome {
    std::optional<std::string> kept_as;
    std::vector<Entry> entries;
    bool absent = false;
};

// Sets history.json aside only when, read under the caller's locks, it does not read as a history,
// and only the very file so judged: one put in its place before the move (a list restored by
// hand) is judged again, and what stands there then decides. A history is not set aside and its
// records are given back: a list that took the bad file's place since the screen looked
// (restored by hand, or started by another copy's send) is never moved (the load's claim expiry
// rule may still clear expired codes in it, as every load does). A file that could not be read
// fails with the read's text and stays.
base::Result<SetAsideOutcome, IoError> set_aside_unless_history(const HistoryLock& held,
                                                                const std::filesystem::path& path, win::Clock& clock,
                                                                const LogSink& log = {});

// Puts a new record first: drops records of the same session, then the oldest past the list's
// limit (keep_within_limit: a record kept not confirmed takes no place while its claim holds,
// the new one included). Without a
// data folder nothing is written and the call succeeds. A busy history (another copy's lock, a
// lease) or a read that failed or met a change is tried again for kRecordWait by the platform's
// clock, or, while the program is ending, for as long as its end waits for running sends; then,
// or at once for any other failure, the history is left as it was and the error given. A file in
// the history's place that was not a history is kept aside first (its name in the outcome).
// on_wait hears, once, why the record waits.
base::Result<ChangeOutcome, IoError> record_sent_report(const AppHandle& app, Entry entry,
                                                        const std::function<void(const std::string&)>& on_wait = {});

// A LogSink that appends to the application's log.
LogSink state_log_sink(const AppHandle& app);

}  // namespace zorvan::app
