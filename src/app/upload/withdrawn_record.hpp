#pragma once
// Taking a send's not-confirmed record out of the history again, once the server said it does
// not hold the report after all: the list must not keep as sent a report the server never took.
// Such a record took no place among the list's records (history_limit.hpp), so taking it out
// leaves the list as it would be had it never been written, whatever was recorded meanwhile.
#include <filesystem>
#include <string>

#include "app/app_handle.hpp"
#include "app/files/io_error.hpp"
#include "base/result.hpp"

namespace zorvan::app {

// What became of the send's record. Only Removed wrote anything.
enum class Withdrawal {
    Removed,
    // A status asked meanwhile (by another copy of the program, or a refresh of this one) confirmed
    // the record: the server said it holds the report after all. It stays, and the report may not
    // be sent again as if it had never arrived.
    Confirmed,
    // No record of the session is listed any more (the person removed it, or cleared the list).
    Gone,
    // The record is still not confirmed but no longer the one written (another claim code): what
    // stands there is not this send's to undo, and it stays.
    ChangedMeanwhile,
};

// Removes the first record of the session when it is still the one the send wrote (same session,
// not confirmed, same claim code), under the store's locks (waiting kTaskLockWait), and saves the
// rest of the list within its limit (a file of more records, from an older build or written by
// hand, is cut to it as a recorded report cuts it). The error is the lock's, the read's or the
// save's; the history is then as it was.
base::Result<Withdrawal, IoError> withdraw_unconfirmed_record(const AppHandle& app, const std::filesystem::path& path,
                                                              const std::string& session_id,
                                                              const std::string& claim_code);

}  // namespace zorvan::app
