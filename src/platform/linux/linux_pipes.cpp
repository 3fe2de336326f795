/*
 * Serves the server end of a named pipe, events, waits and the elevated start of a process, all as
 * objects in one handle table guarded by a single mutex. create_named_pipe claims the name by
 * making a private folder and binds a listening Unix socket in it; connect_named_pipe and
 * read_file then start the pipe's one overlapped operation through begin, which ties it to the
 * caller's event. No thread runs a pending operation: advance tries it without blocking whenever
 * get_overlapped_result, cancel_io_ex or a wait on its event looks at it, and finish records the
 * result and sets the event. Waits gather what to poll while holding the lock, poll with it
 * released, and loop until an object is signaled or the time runs out.
 */
#include "platform/linux/linux_pipes.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/text.hpp"
#include "platform/linux/pipe_names.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {

// WaitForMultipleObjects takes at most this many objects.
constexpr std::size_t kMaximumWaitObjects = 64;
// How often a wait looks at a process the kernel gave no descriptor for.
constexpr int kProcessTickMs = 20;

// A reset or closed connection from the client both read as ERROR_BROKEN_PIPE, as a vanished
// client end does; every other errno goes through the general mapping.
std::uint32_t socket_error(int err) {
    return err == ECONNRESET || err == EPIPE ? kErrorBrokenPipe : errno_to_win32(err);
}

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

// The signaled flag is the event's state; the eventfd only gives poll(2) something to wake on when
// another thread sets the event.
struct LinuxPipes::Event {
    Fd counter;  // an eventfd, readable while the event is set
    bool manual_reset = true;
    bool signaled = false;
    // Pipes whose operation this event reports; looked at by waits on the event.
    std::vector<std::weak_ptr<ServerPipe>> bound;

    // Each set adds 1 to the eventfd count, so repeated sets only grow the count while the flag
    // stays true.
    void set() {
        signaled = true;
        const std::uint64_t one = 1;
        (void)::write(counter.get(), &one, sizeof one);  // only wakes pollers; the flag is the state
    }
    // In the eventfd's default mode one read returns and zeroes the whole count, so a single read
    // clears any number of earlier sets; on a zero count the nonblocking read fails with EAGAIN,
    // which is ignored.
    void reset() {
        signaled = false;
        std::uint64_t drained = 0;
        (void)::read(counter.get(), &drained, sizeof drained);  // empty already is fine
    }
};

struct LinuxPipes::ServerPipe {
    enum class OpKind { None, Connect, Read };
    // The one overlapped operation of the pipe; a finished one keeps its result until the next.
    struct Op {
        OpKind kind = OpKind::None;
        // Starts out done so that a first operation may begin; begin is the only place that sets
        // done to false.
        bool done = true;
        std::uint32_t error = kErrorInvalidParameter;  // GetOverlappedResult before any operation
        std::uint32_t bytes = 0;
        std::shared_ptr<Event> event;
        // The caller's memory, written only when advance finishes the read, so it has to stay
        // valid for as long as the read is pending.
        std::span<std::uint8_t> buffer;
    };

    PipeLocation location;
    Fd listener;  // until the one client is accepted
    Fd client;
    Op op;

    ServerPipe() = default;
    ServerPipe(const ServerPipe&) = delete;
    ServerPipe& operator=(const ServerPipe&) = delete;
    // Descriptors are closed first, then the socket name is unlinked so that the folder is empty
    // when rmdir tries to remove it.
    ~ServerPipe() {
        listener = Fd();
        client = Fd();
        (void)::unlink(location.socket.c_str());  // gone already once a client was accepted
        (void)::rmdir(location.folder.c_str());
    }

    // Returns -1 whenever nothing is pending, which poll_targets uses to skip the pipe and which
    // poll(2) ignores as an entry.
    int pending_fd() const {
        if (op.done) return -1;
        return op.kind == OpKind::Connect ? listener.get() : client.get();
    }

    // Setting the event here is what wakes a thread blocked in a wait on it; the event stays in op
    // until the next begin replaces it.
    void finish(std::uint32_t error, std::uint32_t bytes) {
        op.done = true;
        op.error = error;
        op.bytes = bytes;
        if (op.event) op.event->set();
    }

    // Accepts the one client: the socket is closed and removed, so later clients find no pipe.
    // 0, or the errno (EAGAIN while nobody waits).
    int accept_client() {
        // SOCK_NONBLOCK on the accepted socket keeps every later recv from blocking while the
        // mutex is held; the listener itself is nonblocking, so no waiting client gives EAGAIN.
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return errno;
        client = Fd(fd);
        // Closing the listener ends any further accepts, so this pipe can only ever have this one
        // client.
        listener = Fd();
        (void)::unlink(location.socket.c_str());  // a failed unlink only leaves a dead name
        return 0;
    }

    // Reads what has arrived: bytes, or 0 at the end; -1 with errno set.
    ssize_t receive(std::span<std::uint8_t> into) {
        ssize_t n = 0;
        do {
            // The clamp keeps n below 2^31, so the later cast to a 32-bit byte count is exact: a 4
            // GiB buffer still reads at most 0x7FFFFFFF bytes at once.
            n = ::recv(client.get(), into.data(), std::min<std::size_t>(into.size(), 0x7FFFFFFF), 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // Moves a pending operation on without waiting; true once it is finished (or none is).
    bool advance() {
        if (op.done) return true;
        if (op.kind == OpKind::Connect) {
            const int err = accept_client();
            // No client is queued yet, so the connect stays pending and the event stays reset.
            if (would_block(err)) return false;
            finish(err == 0 ? kErrorSuccess : errno_to_win32(err), 0);
            return true;
        }
        const ssize_t n = receive(op.buffer);
        // Nothing has arrived yet; the read stays pending with its buffer untouched.
        if (n < 0 && would_block(errno)) return false;
        if (n < 0) {
            finish(socket_error(errno), 0);
        } else if (n == 0) {
            // recv returning 0 means the client closed its end, reported as a broken pipe rather
            // than as a read of zero bytes.
            finish(kErrorBrokenPipe, 0);
        } else {
            finish(kErrorSuccess, static_cast<std::uint32_t>(n));
        }
        return true;
    }
};

namespace {

// Starts the pipe's operation, reported by the event (reset now, set when it finishes).
void begin(const std::shared_ptr<LinuxPipes::ServerPipe>& pipe, LinuxPipes::ServerPipe::OpKind kind,
           const std::shared_ptr<LinuxPipes::Event>& event, std::span<std::uint8_t> buffer) {
    // Error and byte count start at 0 and only become meaningful once finish runs.
    pipe->op = LinuxPipes::ServerPipe::Op{kind, false, 0, 0, event, buffer};
    if (event) {
        // The reset comes before the operation can finish, so a signal left over from an earlier
        // operation is not mistaken for this one.
        event->reset();
        // A weak pointer, so the event never keeps a closed pipe alive; advance_bound_to drops
        // entries whose pipe is gone.
        event->bound.push_back(pipe);
    }
}

}  // namespace

// ---- pipes ----

bool LinuxPipes::event_of(const Overlapped* overlapped, std::shared_ptr<Event>* event) {
    // The event stays empty, and the result can then only be fetched through GetOverlappedResult.
    if (overlapped->event == 0) return true;  // an operation nobody is told about
    Object* o = objects_.find(overlapped->event, HandleKind::Event);
    if (o == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    *event = std::get<std::shared_ptr<Event>>(*o);
    return true;
}

std::shared_ptr<LinuxPipes::ServerPipe> LinuxPipes::pipe_of(Handle pipe) {
    Object* o = objects_.find(pipe, HandleKind::Pipe);
    if (o == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return nullptr;
    }
    return std::get<std::shared_ptr<ServerPipe>>(*o);
}

// Accepted open modes must include inbound and overlapped, and may include first-instance; the
// pipe mode may only add reject-remote-clients to byte mode; max_instances must be exactly 1. The
// buffer sizes and the timeout are ignored.
Handle LinuxPipes::create_named_pipe(const char16_t* name, std::uint32_t open_mode, std::uint32_t pipe_mode,
                                     std::uint32_t max_instances, std::uint32_t, std::uint32_t, std::uint32_t) {
    constexpr std::uint32_t kKnownOpenBits = kPipeAccessInbound | kFileFlagFirstPipeInstance | kFileFlagOverlapped;
    if ((open_mode & ~kKnownOpenBits) != 0 || (open_mode & kPipeAccessInbound) == 0 ||
        (open_mode & kFileFlagOverlapped) == 0 || (pipe_mode & ~kPipeRejectRemoteClients) != 0 || max_instances != 1) {
        set_last_error(kErrorNotSupported);
        return kInvalidHandle;
    }
    // A null name is checked as an empty one, which pipe_location then judges.
    auto location = pipe_location(name != nullptr ? std::u16string_view(name) : u"");
    if (!location) {
        set_last_error(location.error());
        return kInvalidHandle;
    }
    // The folder is the name: making it is what claims the name. It is the user's alone.
    if (::mkdir(location->folder.c_str(), 0700) != 0) {
        // errno is saved before set_last_error runs, since that call could change it.
        const int err = errno;
        // An existing folder means another instance holds the name: with
        // FILE_FLAG_FIRST_PIPE_INSTANCE that is access denied, otherwise the pipe is busy.
        const bool taken = err == EEXIST;
        set_last_error(taken ? ((open_mode & kFileFlagFirstPipeInstance) != 0 ? kErrorAccessDenied : kErrorPipeBusy)
                             : errno_to_win32(err));
        return kInvalidHandle;
    }
    auto pipe = std::make_shared<ServerPipe>();
    pipe->location = std::move(location).value();
    const auto fail = [&pipe](int err) {
        // Dropping the only reference runs ~ServerPipe, whose unlink and rmdir undo the mkdir; the
        // unlink simply fails when nothing was bound yet.
        pipe.reset();  // removes the folder again
        set_last_error(errno_to_win32(err));
        return kInvalidHandle;
    };
    // mkdir's mode is narrowed by the umask (0277 would leave 0500), so chmod sets exactly 0700.
    if (::chmod(pipe->location.folder.c_str(), 0700) != 0) return fail(errno);
    pipe->listener = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!pipe->listener) return fail(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size plus one also copies the terminating NUL.
    std::memcpy(address.sun_path, pipe->location.socket.c_str(), pipe->location.socket.size() + 1);
    if (::bind(pipe->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(errno);
    // A queue of one: a second client that comes while the first waits finds the pipe busy.
    if (::listen(pipe->listener.get(), 0) != 0) return fail(errno);
    // Only the table insert is locked; the filesystem and socket work above runs without the
    // mutex.
    std::lock_guard lock(mutex_);
    return objects_.open(HandleKind::Pipe, Object{std::move(pipe)});
}

bool LinuxPipes::connect_named_pipe(Handle pipe_handle, Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    auto pipe = pipe_of(pipe_handle);
    if (pipe == nullptr) return false;
    std::shared_ptr<Event> event;
    // An overlapped record is required, and only one operation may be pending on a pipe at a time.
    if (overlapped == nullptr || !pipe->op.done) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (pipe->client) {
        set_last_error(kErrorPipeConnected);
        return false;
    }
    if (!pipe->listener) {
        // The listener is closed only after a client has been accepted.
        set_last_error(kErrorNoData);  // its one client came and went
        return false;
    }
    // A client that came before this call is connected at once, as Windows reports it.
    const int err = pipe->accept_client();
    // The client was already queued: the call fails with ERROR_PIPE_CONNECTED, which callers treat
    // as connected, and the overlapped event is left untouched.
    if (err == 0) {
        set_last_error(kErrorPipeConnected);
        return false;
    }
    if (!would_block(err)) {
        set_last_error(errno_to_win32(err));
        return false;
    }
    // The event is looked up only after the accept attempt has would-blocked, so no pending
    // operation begins for an unknown event handle.
    if (!event_of(overlapped, &event)) return false;
    begin(pipe, ServerPipe::OpKind::Connect, event, {});
    set_last_error(kErrorIoPending);
    return false;
}

bool LinuxPipes::get_named_pipe_client_process_id(Handle pipe_handle, std::uint32_t* process_id) {
    std::lock_guard lock(mutex_);
    auto pipe = pipe_of(pipe_handle);
    if (pipe == nullptr) return false;
    if (!pipe->client) {
        set_last_error(kErrorPipeNotConnected);
        return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials the client had when it called connect, not who holds the
    // socket now.
    if (::getsockopt(pipe->client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        set_last_error(errno_to_win32(errno));
        return false;
    }
    *process_id = static_cast<std::uint32_t>(peer.pid);
    return true;
}

bool LinuxPipes::read_file(Handle pipe_handle, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read,
                           Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    // Zeroed first so that every failing path reports no bytes.
    if (bytes_read) *bytes_read = 0;
    auto pipe = pipe_of(pipe_handle);
    if (pipe == nullptr) return false;
    if (overlapped == nullptr || !pipe->op.done) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (!pipe->client) {
        // While the listener is still open the pipe is waiting for its client, which Windows
        // reports as ERROR_PIPE_LISTENING.
        set_last_error(pipe->listener ? kErrorPipeListening : kErrorPipeNotConnected);
        return false;
    }
    std::shared_ptr<Event> event;
    if (!event_of(overlapped, &event)) return false;
    begin(pipe, ServerPipe::OpKind::Read, event, buffer);
    // Tries the read at once: data that has already arrived finishes it here, and the event is set
    // just as for a later finish.
    if (!pipe->advance()) {
        set_last_error(kErrorIoPending);
        return false;
    }
    // Finished at once: the result stays for GetOverlappedResult, as Windows keeps it.
    if (pipe->op.error != kErrorSuccess) {
        set_last_error(pipe->op.error);
        return false;
    }
    if (bytes_read) *bytes_read = pipe->op.bytes;
    return true;
}

// The overlapped record is ignored because a pipe has only one operation; with nothing pending,
// advance returns true and the last result is repeated (before any operation,
// ERROR_INVALID_PARAMETER).
bool LinuxPipes::get_overlapped_result(Handle pipe_handle, Overlapped*, std::uint32_t* bytes_transferred, bool wait) {
    for (;;) {
        int fd = -1;
        {
            std::lock_guard lock(mutex_);
            auto pipe = pipe_of(pipe_handle);
            if (pipe == nullptr) return false;
            if (pipe->advance()) {
                if (pipe->op.error != kErrorSuccess) {
                    set_last_error(pipe->op.error);
                    return false;
                }
                if (bytes_transferred) *bytes_transferred = pipe->op.bytes;
                return true;
            }
            if (!wait) {
                // A pending operation asked for without waiting reports ERROR_IO_INCOMPLETE, as on
                // Windows.
                set_last_error(kErrorIoIncomplete);
                return false;
            }
            // Taken under the lock; the poll below runs without it, so a cancel or a wait from
            // another thread can get in.
            fd = pipe->pending_fd();
        }
        // Until the socket has something, or another thread cancels (then this wakes within a tick).
        pollfd p{fd, POLLIN, 0};
        (void)::poll(&p, 1, kProcessTickMs);
    }
}

bool LinuxPipes::cancel_io_ex(Handle pipe_handle, Overlapped*) {
    std::lock_guard lock(mutex_);
    auto pipe = pipe_of(pipe_handle);
    if (pipe == nullptr) return false;
    // Advancing first lets an operation that can finish right now report its real result instead
    // of being aborted.
    if (pipe->advance()) {
        set_last_error(kErrorNotFound);  // nothing was pending, or it has just finished
        return false;
    }
    // finish sets the bound event, so a waiting thread wakes and GetOverlappedResult then reports
    // ERROR_OPERATION_ABORTED.
    pipe->finish(kErrorOperationAborted, 0);
    return true;
}

// ---- events and waits ----

Handle LinuxPipes::create_event(bool manual_reset, bool initial_state, const char16_t* name) {
    if (name != nullptr) {
        set_last_error(kErrorNotSupported);
        // Failure returns 0 here, not kInvalidHandle, as CreateEvent fails with NULL.
        return 0;
    }
    auto event = std::make_shared<Event>();
    // Nonblocking, so that reset's read on an empty counter returns at once instead of blocking
    // under the mutex.
    event->counter = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event->counter) {
        set_last_error(errno_to_win32(errno));
        return 0;
    }
    event->manual_reset = manual_reset;
    // Set before the event enters the table, so no other thread can see it yet and no lock is
    // needed.
    if (initial_state) event->set();
    std::lock_guard lock(mutex_);
    return objects_.open(HandleKind::Event, Object{std::move(event)});
}

bool LinuxPipes::set_event(Handle event) {
    std::lock_guard lock(mutex_);
    Object* o = objects_.find(event, HandleKind::Event);
    if (o == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    std::get<std::shared_ptr<Event>>(*o)->set();
    return true;
}

bool LinuxPipes::reset_event(Handle event) {
    std::lock_guard lock(mutex_);
    Object* o = objects_.find(event, HandleKind::Event);
    if (o == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    std::get<std::shared_ptr<Event>>(*o)->reset();
    return true;
}

// Runs with the mutex held by the wait. An entry is kept only while its pipe exists, still reports
// to this event and is still pending: a pipe whose next operation went to another event is dropped
// here.
void LinuxPipes::advance_bound_to(Handle event_handle) {
    Object* o = objects_.find(event_handle, HandleKind::Event);
    if (o == nullptr) return;
    auto& event = std::get<std::shared_ptr<Event>>(*o);
    std::erase_if(event->bound, [&event](const std::weak_ptr<ServerPipe>& weak) {
        const auto pipe = weak.lock();
        if (pipe == nullptr || pipe->op.event != event) return true;
        return pipe->advance();
    });
}

// Pipes never reach this point, because the wait accepts only events and processes.
bool LinuxPipes::take_signal(const Object& object) {
    if (const auto* event = std::get_if<std::shared_ptr<Event>>(&object)) {
        if (!(*event)->signaled) return false;
        if (!(*event)->manual_reset) (*event)->reset();
        return true;
    }
    if (const auto* process = std::get_if<std::shared_ptr<ChildProcess>>(&object)) {
        // A process counts as signaled once its exit code is known, and stays so.
        return (*process)->exit_code().has_value();
    }
    return false;
}

// needs_ticks is set for a child without a pidfd, whose exit can only be seen by looking again
// every tick.
void LinuxPipes::poll_targets(Handle, const Object& object, std::vector<pollfd>& out, bool& needs_ticks) {
    if (const auto* event = std::get_if<std::shared_ptr<Event>>(&object)) {
        out.push_back({(*event)->counter.get(), POLLIN, 0});
        for (const auto& weak : (*event)->bound) {
            if (const auto pipe = weak.lock(); pipe && pipe->pending_fd() >= 0)
                out.push_back({pipe->pending_fd(), POLLIN, 0});
        }
    } else if (const auto* process = std::get_if<std::shared_ptr<ChildProcess>>(&object)) {
        if ((*process)->pidfd() >= 0) {
            out.push_back({(*process)->pidfd(), POLLIN, 0});
        } else {
            needs_ticks = true;
        }
    }
}

std::uint32_t LinuxPipes::wait_for_single_object(Handle object, std::uint32_t timeout_ms) {
    // One handle is a wait for any one object out of a list of one.
    return wait_for_multiple_objects(std::span<const Handle>(&object, 1), false, timeout_ms);
}

std::uint32_t LinuxPipes::wait_for_multiple_objects(std::span<const Handle> handles, bool wait_all,
                                                    std::uint32_t timeout_ms) {
    // Waiting for all objects is refused, as are an empty list and more than 64 handles.
    if (handles.empty() || handles.size() > kMaximumWaitObjects || wait_all) {
        set_last_error(kErrorInvalidParameter);
        return kWaitFailed;
    }
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so each pass of the loop waits only for the time that is left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::vector<pollfd> targets;
        bool needs_ticks = false;
        {
            std::lock_guard lock(mutex_);
            // Copies of the shared pointers keep every object alive while it is looked at, even if
            // another thread closes its handle.
            std::vector<Object> objects;
            for (const Handle h : handles) {
                const auto* entry = objects_.entry(h);
                // Only events and processes can be waited on; a pipe handle counts as invalid
                // here.
                if (entry == nullptr || (entry->kind != HandleKind::Event && entry->kind != HandleKind::Process)) {
                    set_last_error(kErrorInvalidHandle);
                    return kWaitFailed;
                }
                objects.push_back(entry->value);
            }
            // Advancing first lets an operation whose socket is already ready set its event before
            // the signals are checked.
            for (const Handle h : handles) advance_bound_to(h);
            // The lowest index wins among objects signaled together, as on Windows.
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (take_signal(objects[i])) return kWaitObject0 + static_cast<std::uint32_t>(i);
            }
            for (std::size_t i = 0; i < objects.size(); ++i) poll_targets(handles[i], objects[i], targets, needs_ticks);
        }
        int wait_ms = -1;
        if (timeout_ms != kInfinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // The signal check above comes first, so a timeout of 0 still reports an object that
            // is signaled. With 100 ms asked for and 30 gone, the poll waits at most 70 ms.
            if (left <= 0) return kWaitTimeout;
            wait_ms = static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
        }
        // A child without a pidfd caps each poll at 20 ms: an infinite wait on it looks again
        // every tick.
        if (needs_ticks && (wait_ms < 0 || wait_ms > kProcessTickMs)) wait_ms = kProcessTickMs;
        // Any wakeup, including EINTR, just loops back: the flags under the lock decide whether a
        // wait ends, not the poll result.
        if (::poll(targets.data(), targets.size(), wait_ms) < 0 && errno != EINTR) {
            set_last_error(errno_to_win32(errno));
            return kWaitFailed;
        }
    }
}

// ---- elevated start and processes ----

bool LinuxPipes::shell_execute_ex(ShellExecuteInfo* info) {
    if (info == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    info->process = 0;
    const auto refuse = [info](std::uint32_t code) {
        // The value can be a full Win32 error; clamping keeps it at 32 or below, which reads as
        // failure, while the 42 set on success is above 32.
        info->inst_app = std::min<std::uint32_t>(code, 32);  // an SE_ERR value, never above 32
        set_last_error(code);
        return false;
    };
    const auto verb = wide_from(info->verb);
    // The structure size must match exactly, and only the verb runas is taken, in any letter case.
    if (info->cb_size != kShellExecuteInfoSize || !verb || !base::ascii_iequal(*verb, u"runas")) {
        return refuse(kErrorNotSupported);
    }
    const auto file = wide_from(info->file);
    const auto program = file ? base::from_utf16_strict(*file) : std::nullopt;
    // Missing parameters count as an empty string; UTF-16 that does not convert strictly is
    // refused.
    const auto parameters = base::from_utf16_strict(wide_from(info->parameters).value_or(u""));
    if (!program || program->empty() || !parameters) return refuse(kErrorInvalidParameter);
    // A parameter string that cannot be split into arguments is refused as an invalid parameter.
    const auto args = split_parameters(*parameters);
    if (!args) return refuse(kErrorInvalidParameter);

    // Waits for the user's answer to the prompt: no lock is held meanwhile.
    auto started = start_elevated(*program, *args);
    if (!started) return refuse(started.error());
    info->inst_app = 42;
    // Without SEE_MASK_NOCLOSEPROCESS no handle is made and info->process stays 0.
    if ((info->mask & kSeeMaskNoCloseProcess) == 0) return true;  // the child reaps itself when dropped
    std::lock_guard lock(mutex_);
    info->process =
        objects_.open(HandleKind::Process, Object{std::shared_ptr<ChildProcess>(std::move(started).value())});
    return true;
}

std::uint32_t LinuxPipes::get_process_id(Handle process) {
    std::lock_guard lock(mutex_);
    Object* o = objects_.find(process, HandleKind::Process);
    if (o == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return 0;
    }
    return static_cast<std::uint32_t>(std::get<std::shared_ptr<ChildProcess>>(*o)->pid());
}

bool LinuxPipes::get_exit_code_process(Handle process, std::uint32_t* exit_code) {
    std::lock_guard lock(mutex_);
    Object* o = objects_.find(process, HandleKind::Process);
    if (o == nullptr || exit_code == nullptr) {
        set_last_error(o == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter);
        return false;
    }
    *exit_code = std::get<std::shared_ptr<ChildProcess>>(*o)->exit_code().value_or(kStillActive);
    return true;
}

bool LinuxPipes::close_handle(Handle object) {
    Object closing;  // destroyed after the lock is let go: a pipe removes its folder then
    // closing is declared before the lock, so it is destroyed after the lock is released; swapping
    // these two lines would run the pipe's unlink and rmdir under the mutex.
    std::lock_guard lock(mutex_);
    auto* entry = objects_.entry(object);
    if (entry == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // Moved out before the entry is closed, so the table drops only an empty value and the real
    // object outlives the lock.
    closing = std::move(entry->value);
    (void)objects_.close(object);
    return true;
}

OpenHandles LinuxPipes::open_handles() const {
    std::lock_guard lock(mutex_);
    return objects_.open_handles();
}

}  // namespace zorvan::win::linux_backend
