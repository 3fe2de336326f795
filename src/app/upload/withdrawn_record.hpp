#pragma once
// Taking a send's not-confirmed record out of the history again, once the server said it does
// not hold the report after all: the list must not keep as sent a report the server never took.
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/files/io_error.hpp"
#include "app/history/entry.hpp"
#include "base/result.hpp"

namespace zorvan::app {

enum class Withdrawal {
    Removed,
    // The history no longer holds that very record (same session, still not confirmed, same claim
    // code): another program, a refresh or the person changed or removed it meanwhile, and what
    // stands there now is not this send's to undo. Nothing was written.
    ChangedMeanwhile,
};

// Removes the first record of the session when it is still the one the send wrote, under the
// store's locks (waiting kTaskLockWait), and puts back at the list's end the records its writing
// cut past the limit (`cut`, oldest last), as far as there is room and their sessions are not in
// the list again; the rest of the list is saved as it stands. The error is the lock's, the read's
// or the save's; the history is then as it was.
base::Result<Withdrawal, IoError> withdraw_unconfirmed_record(const AppHandle& app, const std::filesystem::path& path,
                                                              const std::string& session_id,
                                                              const std::string& claim_code,
                                                              const std::vector<Entry>& cut = {});

}  // namespace zorvan::app
