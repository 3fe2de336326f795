#pragma once
// The texts of the history's failures that the system's refusals to this user cause: reading,
// writing or opening the folder again will not help until the person changes a permission, so
// each says which file or folder, what was refused and where it stands (history_refusals.hpp).
#include <filesystem>
#include <string>

#include "app/files/io_error.hpp"

namespace zorvan::app {

// Whether the system refused this user (EACCES, EPERM).
bool refused_to_this_user(const IoError& error);

// A data folder that could not be opened or made: "{folder's name} could not be opened: {error}",
// and for a refusal the folder's full path after kFolderIsAt.
IoError folder_failure(const std::filesystem::path& folder, const IoError& error);

// A write in the folder (a new copy of `name`, its move into place, a lock file) that failed: for
// a refusal "{name}" + kWriteRefused + ": {error}" + kFolderIsAt + the folder's full path; any
// other failure as the system said it.
IoError write_failure(const std::filesystem::path& folder, const std::string& name, const IoError& error);

// A read of `name` the system refused: "{name} could not be read: {error}" + kFileIsAt + its path.
IoError read_refused(const std::filesystem::path& folder, const std::string& name, const IoError& error);

// Whether a failure's text is one of the refusals above: no try again can mend it.
bool is_refusal_text(const IoError& error);

}  // namespace zorvan::app
