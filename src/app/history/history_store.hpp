#pragma once
// The history of sent reports in history.json, in the application's local data folder. Every
// operation reads the whole file; a change writes the whole file again under a fresh
// temporary name, flushed to disk and then moved over the old file.
//
// Two locks serialise the store. Within the process, the history lock: each load and save,
// and each whole load-change-save sequence that takes lock_history() around it. Across
// processes (two copies of the program saving at once), an advisory lock on
// history.json.lock in the data folder, taken by the first load or save inside the outermost
// lock_history() and held until it is released; a load inside a sequence creates the data
// folder for it. So neither two threads nor two processes lose each other's change: a record
// whose save succeeded is in the file afterwards. Every change (a save, the deletion) needs the
// folder lock: when its file cannot be had the change fails and nothing is written; a plain
// read goes on without it (a save is atomic). Nothing waits long: the folder lock is waited for
// at most kFolderLockWait, and a read never blocks (a leased file fails its read at once). The
// lock is never held across a network wait: callers fetch first, then lock, load, change and
// save. It is taken before any state lock (the store may append to the log while holding it;
// `log` stays the innermost lock).
//
// The file holds bearer tokens: on Linux the folders the store creates are 0700 and the file
// 0600, and no link is ever followed in the data folder (app/data_folder/data_folder.hpp). A save
// writes a temporary of its own unique name, removed again when the save fails, so a failed save
// leaves history.json as it was.
//
// A read that failed is not an empty history. A load-change-save sequence starts with
// load_history_to_change, which fails when history.json is there but could not be read (a failing
// disk, no descriptors left, a lease, a read cut short, a file another program was rewriting as
// it was read): the sequence then ends with that failure and the file stays byte for byte. Only a
// missing file is an empty history. A text that does not parse is taken for an invalid file only
// when a second look kSettleTime later finds the same file unchanged. A file that does not read
// as a history (a link, a pipe, more than kHistoryFileLimit bytes, not valid) is never destroyed silently: the
// save that replaces it first moves it aside to history.json.invalid.N (the last
// kKeptAsideCopies are kept) and a log line says so. What the save does with the old file is
// decided from what the sequence's own load found, never from a second look.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/files/io_error.hpp"
#include "app/history/entry.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

class AppHandle;

inline constexpr std::size_t kHistoryLimit = 50;
// The most bytes history.json may hold. The store writes at most 50 records, far below this
// (every text a server sends is bounded); a larger file is not a history and is never written.
inline constexpr std::size_t kHistoryFileLimit = std::size_t{4} * 1024 * 1024;

// How long a step waits for another copy of the program to finish its own change of the history
// before it fails: the history commands run on the window's thread.
inline constexpr std::chrono::milliseconds kFolderLockWait{2000};
// How long a text that does not parse is left before it is looked at again, to tell a file that
// is not a history from one another program was rewriting as it was read.
inline constexpr std::chrono::milliseconds kSettleTime{40};

// Receives the store's own log lines (the state's log in the program).
using LogSink = std::function<void(std::string)>;

// The process-wide history lock (recursive, so a sequence that holds it can call load_history
// and save_history, which take it themselves), and with it the cross-process file lock that
// the outermost holder keeps from its first load or save until it unlocks.
class HistoryMutex {
public:
    void lock();
    bool try_lock();
    void unlock();
};

using HistoryLock = std::unique_lock<HistoryMutex>;

[[nodiscard]] HistoryLock lock_history();

// <local data folder>/app.zorvan.desktop/history.json, or none without a data folder.
std::optional<std::filesystem::path> history_path(const AppHandle& app);

// What a load found in history.json's place. The save of the same sequence decides from it alone
// what becomes of the old file.
struct FoundFile {
    enum class Kind {
        Missing,      // nothing there (or a folder, which the save's rename then refuses)
        History,      // a history, read whole
        NotAHistory,  // a link, a pipe, too large or not valid: moved aside before it is replaced
    };
    Kind kind = Kind::Missing;
    std::string fault;  // for NotAHistory: "was a link", "was not valid", ...
};

struct LoadedHistory {
    std::vector<Entry> entries;
    FoundFile found;
};

// For display: the records in file order after the claim expiry rule; a missing, unreadable or
// invalid file gives an empty list without a word, and then nothing is written. When the rule
// changed a record the list is saved, and that save's failure is ignored.
std::vector<Entry> load_history(const std::filesystem::path& path, win::Clock& clock, const LogSink& log = {});

// As load_history, for an answer that must not pass a failed read off as an empty history (the
// list's and the refresh's): a data folder or history.json that is there and could not be read,
// or a folder lock another copy of the program holds too long, is an error.
base::Result<std::vector<Entry>, IoError> read_history(const std::filesystem::path& path, win::Clock& clock,
                                                       const LogSink& log = {});

// The first step of a load-change-save sequence, under the caller's history lock: the records
// after the claim expiry rule (saved as load_history does) and what was found. Fails when the
// data folder or history.json is there but could not be read; the sequence must then end
// without saving. The error's text says which file and the system's error.
base::Result<LoadedHistory, IoError> load_history_to_change(const HistoryLock& held, const std::filesystem::path& path,
                                                            win::Clock& clock, const LogSink& log = {});

// Writes the list (see history_file.hpp for the bytes) in place of what the sequence's load
// found there. The error is that of the first step that failed; no temporary remains then. A
// text longer than kHistoryFileLimit, which the next load would refuse, is never written: the
// save fails before touching the folder's files and history.json stays as it was.
base::Result<base::Unit, IoError> save_history(const std::filesystem::path& path, const std::vector<Entry>& entries,
                                               const FoundFile& replacing, const LogSink& log = {});

// Deletes history.json under both locks; a file or folder that is not there counts as deleted.
// Fails when the folder lock cannot be had (nothing is deleted then).
base::Result<base::Unit, IoError> delete_history(const std::filesystem::path& path);

// Puts a new record first: drops records of the same session, keeps the first 50. Without a
// data folder nothing is written and the call succeeds; a history that could not be read is
// left as it was and its error given.
base::Result<base::Unit, IoError> record_sent_report(const AppHandle& app, Entry entry);

// A LogSink that appends to the application's log.
LogSink state_log_sink(const AppHandle& app);

}  // namespace zorvan::app
