#pragma once
// Stand-in group for the server side of a named pipe, events, waits and the elevated start of
// a second process (the drive-health helper exchange). Every handle this group gives (pipe,
// event, process) is closed with its own close_handle. Included through platform/win.hpp.
#include <cstdint>
#include <span>

#include "platform/win_core.hpp"

namespace zorvan::win {

inline constexpr std::uint32_t kPipeAccessInbound = 0x00000001;
inline constexpr std::uint32_t kFileFlagFirstPipeInstance = 0x00080000;
inline constexpr std::uint32_t kPipeTypeByte = 0x0;
inline constexpr std::uint32_t kPipeReadModeByte = 0x0;
inline constexpr std::uint32_t kPipeWait = 0x0;
inline constexpr std::uint32_t kPipeRejectRemoteClients = 0x8;

inline constexpr std::uint32_t kStillActive = 259;

// SHELLEXECUTEINFOW mask bits and its size in a 64-bit process.
inline constexpr std::uint32_t kSeeMaskNoCloseProcess = 0x00000040;
inline constexpr std::uint32_t kSeeMaskNoAsync = 0x00000100;
inline constexpr std::uint32_t kSeeMaskFlagNoUi = 0x00000400;
inline constexpr std::uint32_t kShellExecuteInfoSize = 112;
inline constexpr std::int32_t kSwHide = 0;

// OVERLAPPED.
struct Overlapped {
    std::uint64_t internal = 0;
    std::uint64_t internal_high = 0;
    std::uint32_t offset = 0;
    std::uint32_t offset_high = 0;
    Handle event = 0;
};

// SHELLEXECUTEINFOW: the fields the program sets, and the process handle it gets back.
struct ShellExecuteInfo {
    std::uint32_t cb_size = 0;
    std::uint32_t mask = 0;
    std::uint64_t hwnd = 0;  // owner window, 0 for none
    const char16_t* verb = nullptr;
    const char16_t* file = nullptr;
    const char16_t* parameters = nullptr;
    const char16_t* directory = nullptr;
    std::int32_t show = 0;
    std::uint64_t inst_app = 0;  // out: > 32 on success, as Windows reports it
    Handle process = 0;          // out: with kSeeMaskNoCloseProcess, 0 when none was started
};

class Pipes {
public:
    virtual ~Pipes() = default;
    // CreateNamedPipeW without security attributes; kInvalidHandle on failure.
    virtual Handle create_named_pipe(const char16_t* name, std::uint32_t open_mode, std::uint32_t pipe_mode,
                                     std::uint32_t max_instances, std::uint32_t out_buffer_size,
                                     std::uint32_t in_buffer_size, std::uint32_t default_timeout_ms) = 0;
    // ConnectNamedPipe, overlapped: false with 997 while pending, false with 535 when the client
    // is already connected.
    virtual bool connect_named_pipe(Handle pipe, Overlapped* overlapped) = 0;
    // GetNamedPipeClientProcessId.
    virtual bool get_named_pipe_client_process_id(Handle pipe, std::uint32_t* process_id) = 0;
    // ReadFile on the pipe, overlapped: false with 997 while pending.
    virtual bool read_file(Handle pipe, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read,
                           Overlapped* overlapped) = 0;
    // GetOverlappedResult: false with 996 when not finished and wait is false.
    virtual bool get_overlapped_result(Handle pipe, Overlapped* overlapped, std::uint32_t* bytes_transferred,
                                       bool wait) = 0;
    // CancelIoEx: false with 1168 when nothing was pending.
    virtual bool cancel_io_ex(Handle pipe, Overlapped* overlapped) = 0;
    // CreateEventW without security attributes; 0 (not kInvalidHandle) on failure.
    virtual Handle create_event(bool manual_reset, bool initial_state, const char16_t* name) = 0;
    // SetEvent / ResetEvent.
    virtual bool set_event(Handle event) = 0;
    virtual bool reset_event(Handle event) = 0;
    // WaitForSingleObject / WaitForMultipleObjects on events and processes: kWaitObject0 + index,
    // kWaitTimeout or kWaitFailed.
    virtual std::uint32_t wait_for_single_object(Handle object, std::uint32_t timeout_ms) = 0;
    virtual std::uint32_t wait_for_multiple_objects(std::span<const Handle> objects, bool wait_all,
                                                    std::uint32_t timeout_ms) = 0;
    // ShellExecuteExW (the helper is started with the verb "runas").
    virtual bool shell_execute_ex(ShellExecuteInfo* info) = 0;
    // GetProcessId: 0 on failure.
    virtual std::uint32_t get_process_id(Handle process) = 0;
    // GetExitCodeProcess: kStillActive while it runs.
    virtual bool get_exit_code_process(Handle process, std::uint32_t* exit_code) = 0;
    // CloseHandle on a pipe, event or process handle.
    virtual bool close_handle(Handle object) = 0;
};

}  // namespace zorvan::win
