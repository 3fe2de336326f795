/*
 * Simulates a helper process reached over a named pipe with overlapped I/O, following a
 * FakeHelperScript. One pending operation is tracked at a time: connect_named_pipe and read_file
 * set it up, finish marks it done and signals its event, and get_overlapped_result or cancel_io_ex
 * consume it. shell_execute_ex launches the helper, which, according to the script's behaviour,
 * may connect, end, or do neither. Pipes, events and processes share one handle table of Objects;
 * their signaled flags drive the waits, which never block. The calls made are recorded for tests
 * to read back.
 */
#include "platform/fake/fake_pipes.hpp"

#include <algorithm>

#include "platform/buffer_reply.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

void FakePipes::script(FakeHelperScript s) {
    std::lock_guard lock(mutex_);
    script_ = std::move(s);
    // A new script is a new helper: nothing of the last one's pipe carries over.
    helper_ = 0;
    connected_ = false;
    next_read_ = 0;
    leftover_.clear();
    pending_ = Pending{};
}

std::vector<PipeRecord> FakePipes::pipes_created() const {
    std::lock_guard lock(mutex_);
    return pipes_;
}

std::vector<ShellExecuteRecord> FakePipes::shell_executes() const {
    std::lock_guard lock(mutex_);
    return shells_;
}

std::size_t FakePipes::cancel_count() const {
    std::lock_guard lock(mutex_);
    return cancels_;
}

std::size_t FakePipes::waiting_result_count() const {
    std::lock_guard lock(mutex_);
    return waiting_results_;
}

std::vector<std::uint32_t> FakePipes::wait_timeouts() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

OpenHandles FakePipes::open_handles() const {
    std::lock_guard lock(mutex_);
    return objects_.open_handles();
}

// A failed lookup sets ERROR_INVALID_HANDLE. signal and end_helper look up directly, so they leave
// the last error alone.
FakePipes::Object* FakePipes::find(Handle h, HandleKind kind) {
    Object* o = objects_.find(h, kind);
    if (o == nullptr) set_last_error(kErrorInvalidHandle);
    return o;
}

void FakePipes::signal(Handle event) {
    // Event 0 or an unknown handle does nothing, so an operation without an event still completes.
    if (Object* o = objects_.find(event, HandleKind::Event)) o->signaled = true;
}

void FakePipes::finish(std::uint32_t error, std::uint32_t bytes) {
    pending_.done = true;
    pending_.error = error;
    pending_.bytes = bytes;
    signal(pending_.event);
}

void FakePipes::end_helper() {
    // Before any helper is launched, helper_ is 0 and nothing happens.
    if (Object* o = objects_.find(helper_, HandleKind::Process)) o->signaled = true;
}

Handle FakePipes::create_named_pipe(const char16_t* name, std::uint32_t open_mode, std::uint32_t pipe_mode,
                                    std::uint32_t max_instances, std::uint32_t out_buffer_size,
                                    std::uint32_t in_buffer_size, std::uint32_t default_timeout_ms) {
    std::lock_guard lock(mutex_);
    // The request is recorded before the scripted error is checked, so failed creations appear
    // too.
    pipes_.push_back({name ? std::u16string(name) : std::u16string(), open_mode, pipe_mode, max_instances,
                      out_buffer_size, in_buffer_size, default_timeout_ms});
    if (script_.create_pipe_error != 0) {
        set_last_error(script_.create_pipe_error);
        return kInvalidHandle;
    }
    // A Pipe object is never signaled, and the waits reject it.
    return objects_.open(HandleKind::Pipe);
}

bool FakePipes::connect_named_pipe(Handle pipe, Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    if (find(pipe, HandleKind::Pipe) == nullptr) return false;
    if (script_.listen_error != 0) {
        set_last_error(script_.listen_error);
        return false;
    }
    // The pipe counts as connected at once. The call returns false with ERROR_PIPE_CONNECTED, and
    // nothing is left pending.
    if (script_.already_connected) {
        connected_ = true;
        set_last_error(kErrorPipeConnected);
        return false;
    }
    // The connect stays pending until a helper launched by shell_execute_ex connects. Its event is
    // reset so a wait sees it unsignaled.
    pending_ = Pending{true, false, true, 0, 0, overlapped ? overlapped->event : 0};
    if (Object* o = objects_.find(pending_.event, HandleKind::Event)) o->signaled = false;
    set_last_error(kErrorIoPending);
    return false;
}

bool FakePipes::get_named_pipe_client_process_id(Handle pipe, std::uint32_t* process_id) {
    std::lock_guard lock(mutex_);
    if (find(pipe, HandleKind::Pipe) == nullptr) return false;
    if (!connected_) {
        set_last_error(kErrorPipeNotConnected);
        return false;
    }
    *process_id = script_.client_pid != 0 ? script_.client_pid : script_.helper_pid;
    return true;
}

bool FakePipes::read_file(Handle pipe, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read,
                          Overlapped* overlapped) {
    std::lock_guard lock(mutex_);
    if (find(pipe, HandleKind::Pipe) == nullptr) return false;
    const Handle event = overlapped ? overlapped->event : 0;
    // The read's event is reset first, so it signals only when this read finishes.
    if (Object* o = objects_.find(event, HandleKind::Event)) o->signaled = false;
    FakePipeRead step;
    // Bytes left over from a cut read are served before the next scripted step, as a read that
    // completes at once.
    if (!leftover_.empty()) {
        step.bytes = std::move(leftover_);
        step.pending = false;
        leftover_.clear();
    } else if (next_read_ < script_.reads.size()) {
        step = script_.reads[next_read_++];
    } else {
        // When the script runs out of reads, the pipe reads as broken, and the helper ends if the
        // script says so.
        if (script_.exits_after_reply) end_helper();
        set_last_error(kErrorBrokenPipe);
        return false;
    }
    // A step error fails the call outright, with no pending operation set up.
    if (step.error != 0) {
        set_last_error(step.error);
        return false;
    }
    const std::uint32_t n = reply_cut(step.bytes, buffer);
    // For example, a 10-byte step into a 4-byte buffer returns 4 bytes and keeps 6 for the next
    // read.
    if (n < step.bytes.size()) leftover_.assign(step.bytes.begin() + static_cast<std::ptrdiff_t>(n), step.bytes.end());
    pending_ = Pending{true, false, false, 0, 0, event};
    // A stalled read never finishes: get_overlapped_result reports it incomplete until
    // cancel_io_ex aborts it.
    if (step.stalls) {
        set_last_error(kErrorIoPending);
        return false;
    }
    // The read finishes before returning, so its event is signaled even when the read completes at
    // once.
    finish(step.result_error, n);
    if (step.pending || step.result_error != 0) {
        // A pending step reports ERROR_IO_PENDING now and leaves result_error for
        // get_overlapped_result. A non-pending step with result_error fails with that error
        // directly.
        set_last_error(step.result_error != 0 && !step.pending ? step.result_error : kErrorIoPending);
        return false;
    }
    // The finished operation is left active, so a later get_overlapped_result also reports n
    // bytes.
    if (bytes_read) *bytes_read = n;
    return true;
}

bool FakePipes::get_overlapped_result(Handle pipe, Overlapped*, std::uint32_t* bytes_transferred, bool wait) {
    std::lock_guard lock(mutex_);
    // Waiting calls are counted before the handle is checked, so calls on bad handles count too.
    if (wait) ++waiting_results_;
    if (find(pipe, HandleKind::Pipe) == nullptr) return false;
    if (!pending_.active) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (!pending_.done) {
        // A fake cannot block: a waited-for operation that never ends reads as incomplete.
        set_last_error(kErrorIoIncomplete);
        (void)wait;
        return false;
    }
    // A result is consumed once; asking again fails with ERROR_INVALID_PARAMETER.
    pending_.active = false;
    if (pending_.error != 0) {
        set_last_error(pending_.error);
        return false;
    }
    if (bytes_transferred) *bytes_transferred = pending_.bytes;
    return true;
}

bool FakePipes::cancel_io_ex(Handle pipe, Overlapped*) {
    std::lock_guard lock(mutex_);
    if (find(pipe, HandleKind::Pipe) == nullptr) return false;
    ++cancels_;
    // Each attempt is counted, even when there is nothing to cancel.
    if (!pending_.active || pending_.done) {
        set_last_error(kErrorNotFound);
        return false;
    }
    // The aborted operation completes with ERROR_OPERATION_ABORTED and signals its event.
    finish(kErrorOperationAborted, 0);
    return true;
}

Handle FakePipes::create_event(bool, bool initial_state, const char16_t*) {
    std::lock_guard lock(mutex_);
    if (script_.create_event_error != 0) {
        set_last_error(script_.create_event_error);
        // Failure returns 0, not kInvalidHandle.
        return 0;
    }
    return objects_.open(HandleKind::Event, Object{initial_state});
}

bool FakePipes::set_event(Handle event) {
    std::lock_guard lock(mutex_);
    Object* o = find(event, HandleKind::Event);
    if (o == nullptr) return false;
    o->signaled = true;
    return true;
}

bool FakePipes::reset_event(Handle event) {
    std::lock_guard lock(mutex_);
    Object* o = find(event, HandleKind::Event);
    if (o == nullptr) return false;
    o->signaled = false;
    return true;
}

std::uint32_t FakePipes::wait_for_single_object(Handle object, std::uint32_t timeout_ms) {
    return wait_for_multiple_objects(std::span<const Handle>(&object, 1), false, timeout_ms);
}

std::uint32_t FakePipes::wait_for_multiple_objects(std::span<const Handle> objects, bool wait_all,
                                                   std::uint32_t timeout_ms) {
    std::lock_guard lock(mutex_);
    // Every timeout is recorded, and none is ever waited out.
    waits_.push_back(timeout_ms);
    bool all = true;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto* e = objects_.entry(objects[i]);
        // An unknown handle or a pipe anywhere in the list fails the whole wait.
        if (e == nullptr || e->kind == HandleKind::Pipe) {
            set_last_error(kErrorInvalidHandle);
            return kWaitFailed;
        }
        // The first signaled object in list order wins. For example, with the second of two
        // signaled, the result is kWaitObject0 + 1.
        if (e->value.signaled && !wait_all) return kWaitObject0 + static_cast<std::uint32_t>(i);
        all = all && e->value.signaled;
    }
    // wait_all succeeds only if every object is signaled. An empty list, or anything unsignaled,
    // reports a timeout at once.
    if (wait_all && all && !objects.empty()) return kWaitObject0;
    return kWaitTimeout;
}

bool FakePipes::shell_execute_ex(ShellExecuteInfo* info) {
    std::lock_guard lock(mutex_);
    ShellExecuteRecord r;
    r.cb_size = info->cb_size;
    r.mask = info->mask;
    r.hwnd = info->hwnd;
    // Null strings are recorded as empty, except the directory, which keeps its absence.
    r.verb = wide_from(info->verb).value_or(u"");
    r.file = wide_from(info->file).value_or(u"");
    r.parameters = wide_from(info->parameters).value_or(u"");
    r.directory = wide_from(info->directory);
    r.show = info->show;
    shells_.push_back(std::move(r));
    // The process is cleared first, so failure and success without a process both leave it 0.
    info->process = 0;
    if (script_.shell_execute_error != 0) {
        info->inst_app = 5;
        set_last_error(script_.shell_execute_error);
        return false;
    }
    info->inst_app = 42;
    // Without gives_process, the call succeeds with no process, and the helper's state is not
    // touched.
    if (!script_.gives_process) return true;
    // The process starts unsignaled, which reads as still active, and carries helper_pid.
    helper_ = objects_.open(HandleKind::Process, Object{false, script_.helper_pid});
    info->process = helper_;
    switch (script_.behaviour) {
        case FakeHelperScript::Behaviour::Connects:
        case FakeHelperScript::Behaviour::ConnectsAndEnds:
            connected_ = true;
            // Only a connect already pending is completed, with connect_error; connected_ is set
            // either way.
            if (pending_.active && pending_.is_connect && !pending_.done) finish(script_.connect_error, 0);
            if (script_.behaviour == FakeHelperScript::Behaviour::ConnectsAndEnds) end_helper();
            break;
        case FakeHelperScript::Behaviour::ExitsWithoutConnecting: end_helper(); break;
        case FakeHelperScript::Behaviour::NeverConnects: break;
    }
    return true;
}

std::uint32_t FakePipes::get_process_id(Handle process) {
    std::lock_guard lock(mutex_);
    Object* o = find(process, HandleKind::Process);
    return o ? o->pid : 0;
}

bool FakePipes::get_exit_code_process(Handle process, std::uint32_t* exit_code) {
    std::lock_guard lock(mutex_);
    Object* o = find(process, HandleKind::Process);
    if (o == nullptr) return false;
    *exit_code = o->signaled ? script_.exit_code : kStillActive;
    return true;
}

bool FakePipes::close_handle(Handle object) {
    std::lock_guard lock(mutex_);
    // Handles of any kind close here.
    if (!objects_.close(object)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace zorvan::win::fake
