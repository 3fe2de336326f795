/*
 * Builds the texts of folder and file failures, adding the folder or file location to refusals
 * (EACCES or EPERM). The results carry code 0, so describe returns the built text unchanged.
 * is_refusal_text recognizes them by the location markers.
 */
#include "app/history/history_refusal_texts.hpp"

#include <cerrno>

#include "app/history/history_refusals.hpp"

namespace zorvan::app {

bool refused_to_this_user(const IoError& error) { return error.code == EACCES || error.code == EPERM; }

IoError folder_failure(const std::filesystem::path& folder, const IoError& error) {
    std::string text = folder.filename().string() + " could not be opened: " + error.describe();
    if (refused_to_this_user(error)) text += std::string(kFolderIsAt) + folder.string();
    // Code 0 makes describe and kind_text return this text as is.
    return IoError{0, std::move(text)};
}

IoError write_failure(const std::filesystem::path& folder, const std::string& name, const IoError& error) {
    // An error that is not a refusal passes through unchanged.
    if (!refused_to_this_user(error)) return error;
    return IoError{
        0, name + std::string(kWriteRefused) + ": " + error.describe() + std::string(kFolderIsAt) + folder.string()};
}

IoError read_refused(const std::filesystem::path& folder, const std::string& name, const IoError& error) {
    // Unlike write_failure, this always adds the file's full path, whatever the code.
    return IoError{
        0, name + " could not be read: " + error.describe() + std::string(kFileIsAt) + (folder / name).string()};
}

bool is_refusal_text(const IoError& error) {
    // Only code-0 errors holding kFileIsAt or kFolderIsAt count as refusal texts.
    return error.code == 0 && (error.description.find(kFileIsAt) != std::string::npos ||
                               error.description.find(kFolderIsAt) != std::string::npos);
}

}  // namespace zorvan::app
