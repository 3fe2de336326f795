#pragma once
// The elevated drive-health helper mode: no window; reads the drives, writes one document to
// the pipe the application named, and ends with an exit code that says how far it got.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"
#include "scanner/admin/pipe_name.hpp"

namespace zorvan::app {

inline constexpr std::string_view kHelperSwitch = "--read-drive-health";
inline constexpr std::string_view kPipePrefix = scanner::kHelperPipePrefix;

// 30 to 93 bytes, the exact prefix, then only ASCII letters, digits and "-".
bool is_valid_pipe_name(std::string_view name);

// Whether the command line selects the helper mode (argument 1 is exactly the switch).
bool is_helper_mode(const std::vector<std::string>& args);

// The pipe as the helper sees it: opened as an existing file for writing.
struct HelperPipe {
    virtual ~HelperPipe() = default;
    virtual bool open(const std::string& name) = 0;
    // One write; false on failure, with *written the bytes it took. Interrupted writes say so.
    enum class WriteResult { Ok, Interrupted, Failed };
    virtual WriteResult write(std::span<const std::uint8_t> bytes, std::size_t* written) = 0;
    virtual void close() = 0;
};

// Runs the helper after the switch: args are the whole command line. encode_document gives the
// document text, or none when it cannot be written. The exit codes are build_info.hpp's
// kExitOk and kExitHelper*.
int run_helper_mode(const std::vector<std::string>& args,
                    const std::function<std::optional<std::string>()>& encode_document, HelperPipe& pipe);

// The document the helper writes: {"drives":[...]} with a record for each of the physical
// drives 0 to 31 whose health it read.
std::optional<std::string> encode_drive_document(win::Files& files);

}  // namespace zorvan::app
