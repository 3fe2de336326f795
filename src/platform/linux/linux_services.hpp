#pragma once
// The pipes of the Linux backend: for now they answer as a Windows machine without a pipe
// server or elevated start would.
#include <mutex>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPipes final : public Pipes {
public:
    // No pipe server or elevated start is provided: creating fails with ERROR_NOT_SUPPORTED.
    Handle create_named_pipe(const char16_t* name, std::uint32_t open_mode, std::uint32_t pipe_mode,
                             std::uint32_t max_instances, std::uint32_t out_buffer_size, std::uint32_t in_buffer_size,
                             std::uint32_t default_timeout_ms) override;
    bool connect_named_pipe(Handle pipe, Overlapped* overlapped) override;
    bool get_named_pipe_client_process_id(Handle pipe, std::uint32_t* process_id) override;
    bool read_file(Handle pipe, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read,
                   Overlapped* overlapped) override;
    bool get_overlapped_result(Handle pipe, Overlapped* overlapped, std::uint32_t* bytes_transferred,
                               bool wait) override;
    bool cancel_io_ex(Handle pipe, Overlapped* overlapped) override;
    Handle create_event(bool manual_reset, bool initial_state, const char16_t* name) override;
    bool set_event(Handle event) override;
    bool reset_event(Handle event) override;
    std::uint32_t wait_for_single_object(Handle object, std::uint32_t timeout_ms) override;
    std::uint32_t wait_for_multiple_objects(std::span<const Handle> objects, bool wait_all,
                                            std::uint32_t timeout_ms) override;
    bool shell_execute_ex(ShellExecuteInfo* info) override;
    std::uint32_t get_process_id(Handle process) override;
    bool get_exit_code_process(Handle process, std::uint32_t* exit_code) override;
    bool close_handle(Handle object) override;
};

}  // namespace zorvan::win::linux_backend
