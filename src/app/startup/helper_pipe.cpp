/*
 * Implements HelperPipe on win::Files: open gets a write handle on the existing pipe, write makes
 * one capped write call and classifies its failure, and close releases the handle.
 */
#include "app/startup/helper_pipe.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zorvan::app {

bool PlatformHelperPipe::open(const std::string& name) {
    const auto wide = base::encode_wide(name);
    handle_ = files_.create_file(wide.c_str(), win::kGenericWrite, 0, win::kOpenExisting, 0);
    return handle_ != win::kInvalidHandle;
}

HelperPipe::WriteResult PlatformHelperPipe::write(std::span<const std::uint8_t> bytes, std::size_t* written) {
    // One write call takes at most 4 GiB - 1 bytes; the caller writes the rest in later calls.
    const auto chunk = bytes.first(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
    std::uint32_t done = 0;
    const bool ok = files_.write_file(handle_, chunk, &done);
    *written = done;
    if (ok) return WriteResult::Ok;
    // An aborted operation is reported as Interrupted, which run_helper_mode retries; any other
    // error is Failed.
    return win::get_last_error() == win::kErrorOperationAborted ? WriteResult::Interrupted : WriteResult::Failed;
}

void PlatformHelperPipe::close() {
    if (handle_ != win::kInvalidHandle) files_.close_handle(handle_);
    // Reset after closing so a second close does nothing.
    handle_ = win::kInvalidHandle;
}

}  // namespace zorvan::app
