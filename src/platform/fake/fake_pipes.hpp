#pragma once
// A scripted pipe server side and elevated start: the script says what the started "helper"
// does (connect, exit, stay silent) and what each read of the pipe gives. Waits never block:
// an object that is not signaled makes a wait answer as if its time-out had passed.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

struct FakePipeRead {
    std::vector<std::uint8_t> bytes;
    bool pending = true;             // ReadFile answers 997 and the event is signaled at once
    bool stalls = false;             // pending and never finishes (until cancelled)
    std::uint32_t error = 0;         // ReadFile itself fails with this
    std::uint32_t result_error = 0;  // the finished read fails with this (GetOverlappedResult)
};

struct FakeHelperScript {
    std::uint32_t create_pipe_error = 0;
    std::uint32_t create_event_error = 0;
    std::uint32_t listen_error = 0;         // ConnectNamedPipe fails with this
    bool already_connected = false;         // ConnectNamedPipe answers 535
    std::uint32_t shell_execute_error = 0;  // e.g. 1223 when the user declines
    bool gives_process = true;
    std::uint32_t helper_pid = 4242;
    // ConnectsAndEnds: connects, writes every read into the pipe and ends before anyone waits,
    // so the connection and the process's end are both signaled at the first wait.
    enum class Behaviour {
        Connects,
        ConnectsAndEnds,
        ExitsWithoutConnecting,
        NeverConnects
    } behaviour = Behaviour::Connects;
    std::uint32_t connect_error = 0;  // the finished connection fails with this
    std::uint32_t client_pid = 0;     // 0: the helper's own pid
    std::vector<FakePipeRead> reads;  // after the last one the helper closes its end (109)
    std::uint32_t exit_code = 0;
    bool exits_after_reply = true;
};

struct ShellExecuteRecord {
    std::uint32_t cb_size = 0;
    std::uint32_t mask = 0;
    std::uint64_t hwnd = 0;
    std::u16string verb, file, parameters;
    std::optional<std::u16string> directory;
    std::int32_t show = 0;
};

struct PipeRecord {
    std::u16string name;
    std::uint32_t open_mode = 0, pipe_mode = 0, max_instances = 0, out_size = 0, in_size = 0, timeout = 0;
};

class FakePipes final : public Pipes {
public:
    // Scripts the next helper; what the last one left in the pipe is dropped.
    void script(FakeHelperScript s);
    std::vector<PipeRecord> pipes_created() const;
    std::vector<ShellExecuteRecord> shell_executes() const;
    std::size_t cancel_count() const;
    // GetOverlappedResult calls that asked to wait.
    std::size_t waiting_result_count() const;
    std::vector<std::uint32_t> wait_timeouts() const;
    OpenHandles open_handles() const;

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

private:
    struct Object {
        bool signaled = false;  // event set / process ended
        std::uint32_t pid = 0;
    };
    struct Pending {  // the one overlapped operation of the pipe
        bool active = false;
        bool done = false;
        bool is_connect = false;
        std::uint32_t error = 0;
        std::uint32_t bytes = 0;
        Handle event = 0;
    };
    // The object an open handle of that kind names; null with last error ERROR_INVALID_HANDLE.
    Object* find(Handle h, HandleKind kind);
    void signal(Handle event);
    void finish(std::uint32_t error, std::uint32_t bytes);
    void end_helper();

    mutable std::mutex mutex_;
    FakeHelperScript script_;
    HandleTable<Object> objects_;  // pipes, events and processes
    Handle helper_ = 0;
    bool connected_ = false;
    std::size_t next_read_ = 0;
    std::vector<std::uint8_t> leftover_;
    Pending pending_;
    std::vector<PipeRecord> pipes_;
    std::vector<ShellExecuteRecord> shells_;
    std::size_t cancels_ = 0;
    std::size_t waiting_results_ = 0;
    std::vector<std::uint32_t> waits_;
};

}  // namespace zorvan::win::fake
