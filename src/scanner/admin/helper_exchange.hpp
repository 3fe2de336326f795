#pragma once
// The application's side of the elevated drive-health helper: one pipe for one exchange, a
// second copy of the program started elevated in its helper mode, the writer checked to be that
// copy, its document read and turned into drive records. Every handle it makes is closed before
// it returns, whatever the outcome.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// The helper answered a readable document (its list may be empty).
struct HelperDrives {
    std::vector<DriveSmart> drives;
};
// The user refused the elevation prompt.
struct HelperDeclined {};
// Any other failure, with its text.
struct HelperFailed {
    std::string text;
};
using HelperOutcome = std::variant<HelperDrives, HelperDeclined, HelperFailed>;

// The fixed values of the exchange.
inline constexpr std::uint32_t kHelperPipeOpenMode =
    win::kPipeAccessInbound | win::kFileFlagFirstPipeInstance | win::kFileFlagOverlapped;
inline constexpr std::uint32_t kHelperPipeMode =
    win::kPipeTypeByte | win::kPipeReadModeByte | win::kPipeWait | win::kPipeRejectRemoteClients;
inline constexpr std::uint32_t kHelperPipeInBuffer = 65'536;
inline constexpr std::uint32_t kHelperConnectWaitMs = 60'000;
inline constexpr std::uint32_t kHelperReadWaitMs = 60'000;
inline constexpr std::uint32_t kHelperEndWaitMs = 5'000;
inline constexpr std::size_t kHelperReadSize = 16'384;
inline constexpr std::size_t kHelperReplyLimit = 1'048'576;
inline constexpr std::uint32_t kHelperStartMask =
    win::kSeeMaskNoCloseProcess | win::kSeeMaskNoAsync | win::kSeeMaskFlagNoUi;

// owner_window: the native handle of the window that owns the elevation prompt, 0 for none.
// Runs start to end on the calling thread (a blocking worker); the platform must outlive it.
HelperOutcome read_drive_health_elevated(win::Platform& platform, win::Handle owner_window);

// The byte count of the pipe's finished operation, or its Windows error code; never waits.
[[nodiscard]] base::Result<std::uint32_t, std::uint32_t> overlapped_result(win::Pipes& pipes, win::Handle pipe,
                                                                           win::Overlapped* overlapped);

// Cancels the pipe's pending operation and waits until it has ended.
void cancel_pipe_io(win::Pipes& pipes, win::Handle pipe, win::Overlapped* overlapped);

// The process's exit code in decimal (259 while it runs), or "?" when it cannot be read.
std::string exit_code_text(win::Pipes& pipes, win::Handle process);

// A zero-filled buffer for one read of the reply.
std::vector<std::uint8_t> new_reply_buffer();

}  // namespace zorvan::scanner
