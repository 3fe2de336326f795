#pragma once
// The pipe group on Linux: the server end of a named pipe, events, waits and the elevated start
// of a second process, for the drive-health helper exchange.
//  - A pipe is a listening Unix-domain socket in a folder private to the user (pipe_names.hpp);
//    only the first instance of a name is made, and the first client it accepts is its one
//    client (the socket is then removed). The client's process id is the socket's peer
//    credentials (SO_PEERCRED).
//  - Overlapped connects and reads are not run by a thread: they are tried at once and, while
//    they cannot finish, finished by whichever call next looks at them (a wait on their event,
//    GetOverlappedResult, CancelIoEx), each poll(2)ing the socket. An event is a flag with an
//    eventfd, so a wait wakes when another thread sets it.
//  - "runas" starts the program directly when this process runs as root, otherwise through
//    pkexec (elevated_start.hpp). The process handle waits on the real child.
#include <poll.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/linux/elevated_start.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPipes final : public Pipes {
public:
    // Byte-type, inbound, overlapped pipes with one instance; other modes answer
    // ERROR_NOT_SUPPORTED.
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
    // Unnamed events only.
    Handle create_event(bool manual_reset, bool initial_state, const char16_t* name) override;
    bool set_event(Handle event) override;
    bool reset_event(Handle event) override;
    std::uint32_t wait_for_single_object(Handle object, std::uint32_t timeout_ms) override;
    // Waits for any one object (wait_all is not supported: ERROR_INVALID_PARAMETER).
    std::uint32_t wait_for_multiple_objects(std::span<const Handle> objects, bool wait_all,
                                            std::uint32_t timeout_ms) override;
    // The verb "runas" only.
    bool shell_execute_ex(ShellExecuteInfo* info) override;
    std::uint32_t get_process_id(Handle process) override;
    bool get_exit_code_process(Handle process, std::uint32_t* exit_code) override;
    bool close_handle(Handle object) override;

    OpenHandles open_handles() const;

    struct ServerPipe;
    struct Event;

private:
    using Object = std::variant<std::shared_ptr<ServerPipe>, std::shared_ptr<Event>, std::shared_ptr<ChildProcess>>;

    std::shared_ptr<ServerPipe> pipe_of(Handle pipe);
    // The overlapped record's event (none when it names none); false for a handle that is not one.
    bool event_of(const Overlapped* overlapped, std::shared_ptr<Event>* event);
    // Moves every pending operation bound to the event on, when its socket is ready.
    void advance_bound_to(Handle event);
    // Whether the object is signaled now (an auto-reset event is reset by taking it).
    bool take_signal(const Object& object);
    // Where a wait on the object polls: its eventfd and bound sockets, or the process's descriptor.
    void poll_targets(Handle handle, const Object& object, std::vector<pollfd>& out, bool& needs_ticks);

    mutable std::mutex mutex_;  // the table and every object's state; never held across a poll
    HandleTable<Object> objects_;
};

}  // namespace zorvan::win::linux_backend
