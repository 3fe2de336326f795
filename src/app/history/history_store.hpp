#pragma once
// The history of sent reports in history.json, in the application's local data folder. Every
// operation reads the whole file; a change writes the whole file again through
// history.json.tmp, flushed to disk and then moved over the old file.
//
// Within the process one history lock serialises the store: each save, and each whole
// load-change-save sequence that takes lock_history() around it, so two writers never lose
// each other's change. The lock is never held across a network wait: callers fetch first,
// then lock, load, change and save. It is taken before any state lock (the store may append
// to the log while holding it; `log` stays the innermost lock).
//
// The file holds bearer tokens: on Linux the folders the store creates are 0700 and the file
// 0600. A file that does not read as a history, or cannot be read at all, is never destroyed
// silently: before a save replaces it, it is moved aside to history.json.invalid and a log
// line says so.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/history/entry.hpp"
#include "app/history/io_error.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

class AppHandle;

inline constexpr std::size_t kHistoryLimit = 50;

// Receives the store's own log lines (the state's log in the program).
using LogSink = std::function<void(std::string)>;

using HistoryLock = std::unique_lock<std::recursive_mutex>;

// The process-wide history lock. Recursive, so a sequence that holds it can call
// load_history and save_history, which take it themselves.
[[nodiscard]] HistoryLock lock_history();

// <local data folder>/app.zorvan.desktop/history.json, or none without a data folder.
std::optional<std::filesystem::path> history_path(const AppHandle& app);

// The records in file order after the claim expiry rule; a missing, unreadable or invalid file
// gives an empty list without a word. When the rule changed a record the list is saved, and
// that save's failure is ignored.
std::vector<Entry> load_history(const std::filesystem::path& path, win::Clock& clock, const LogSink& log = {});

// Writes the list (see history_file.hpp for the bytes). The error is that of the first step
// that failed; a partly written history.json.tmp may remain then.
base::Result<base::Unit, IoError> save_history(const std::filesystem::path& path, const std::vector<Entry>& entries,
                                               const LogSink& log = {});

// Puts a new record first: drops records of the same session, keeps the first 50. Without a
// data folder nothing is written and the call succeeds.
base::Result<base::Unit, IoError> record_sent_report(const AppHandle& app, Entry entry);

// A LogSink that appends to the application's log.
LogSink state_log_sink(const AppHandle& app);

}  // namespace zorvan::app
