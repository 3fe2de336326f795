#pragma once
// The texts with which the history refuses or explains itself. The page tells the person what
// each means in Persian by finding these texts in the program's answer
// (ui/screens/history/history_failure.ts); the page's unit suite reads this file and fails when
// a text here is not one the page recognises, so neither end can change alone.
//
// Texts that start with a space follow the file's name ("history.json" + kLockedByAnotherProcess).
#include <string_view>

namespace zorvan::app {

// Another copy of the program holds the history's lock.
inline constexpr std::string_view kLockedByAnotherProcess =
    " is locked by another process (another copy of the program, or another program holding history.json.lock)";
// A thread of this program holds it (a save on a slow disk): the list is busy for a moment.
inline constexpr std::string_view kBusyInThisProgram = " is busy with another change; try again in a moment";
// The file changed since this program last looked, and what it holds now does not parse.
inline constexpr std::string_view kChangedMomentsAgo = " was changed moments ago and does not read as a history yet";
// What it holds does not parse, and it has not yet stood still long enough to be judged.
inline constexpr std::string_view kNotAHistoryYet = " does not read as a history yet";
// The file was written, cut or replaced while it was read.
inline constexpr std::string_view kChangedWhileRead = " changed while it was read";
// A read of an unchanged file ended early.
inline constexpr std::string_view kNotReadWhole = " could not be read whole";
// Follows the file's name and what it is ("history.json is not valid"): a file that does not read
// as a history stands in the list's place. The list is not shown as empty while it does.
inline constexpr std::string_view kKeptAsItStands =
    "; it does not read as a list of sent reports and is kept as it stands: nothing was deleted";
// How a failure's text ends when another program holds a lease on the file (EWOULDBLOCK, as
// IoError::describe writes it): the page says that another program holds the list's file.
inline constexpr std::string_view kLeaseErrorCode = "(os error 11)";
// How a failure's text ends when the disk is full (ENOSPC, as IoError::describe writes it): a
// report's record that could not be kept for it is said as a full disk, by the done screen
// (ui/screens/send/not_kept_cause.ts) and by the box at the program's end alike.
inline constexpr std::string_view kDiskFullErrorCode = "(os error 28)";
// How a failure's text ends when the system refuses this user the file (EACCES, EPERM): the page
// says the program is not allowed to read it, and what the person can do.
inline constexpr std::string_view kDeniedErrorCode = "(os error 13)";
inline constexpr std::string_view kNotPermittedErrorCode = "(os error 1)";
// Follows a refused read of history.json, before the file's full path: where the person finds it.
inline constexpr std::string_view kFileIsAt = "; the file is at ";
// Follows the name of a file the system does not let this user write (history.json's new copy,
// its lock file) or of a folder it may not change, before the system's error: not a refused
// read, so the page says what was refused and that the folder's permissions are the way on.
inline constexpr std::string_view kWriteRefused =
    " could not be written: the system does not let this user write there";
// Follows a refusal about the data folder (its own, or that of a write in it), before the
// folder's full path.
inline constexpr std::string_view kFolderIsAt = "; the folder is at ";
// A clear that would delete a report that was not on the list the person was shown.
inline constexpr std::string_view kUnshownReportText =
    "the history holds a report that was not on the list shown; nothing was deleted";

}  // namespace zorvan::app
