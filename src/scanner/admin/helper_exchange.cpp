#include "scanner/admin/helper_exchange.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/siphash.hpp"
#include "base/text.hpp"
#include "scanner/admin/admin_document.hpp"
#include "scanner/admin/pipe_name.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::u16string_view kHelperSwitch = u"--read-drive-health";

// This exchange's texts carry no word after the code.
std::string win_text(std::string_view operation, std::uint32_t code) {
    return win32_error_text(operation, code, CodeWords::Bare);
}

HelperOutcome failed(std::string text) { return HelperFailed{std::move(text)}; }

// The key of the pipe name's tag, drawn anew for every exchange. A random source that fails is
// a broken machine, not an answer: the exchange's task ends as a panic with its text.
base::SipKey random_key(win::RandomSource& random) {
    base::SipKey key{};
    if (!random.process_prng(key)) {
        throw std::runtime_error(win_text("random source failed", win::get_last_error()));
    }
    return key;
}

// The exchange's pipe, event and helper process, closed in that reverse order on every return.
class ExchangeHandles {
public:
    explicit ExchangeHandles(win::Pipes& pipes) : pipes_(pipes) {}
    ExchangeHandles(const ExchangeHandles&) = delete;
    ExchangeHandles& operator=(const ExchangeHandles&) = delete;
    ~ExchangeHandles() {
        // A failed close leaves nothing the exchange could still do.
        if (process != 0) (void)pipes_.close_handle(process);
        if (event != 0) (void)pipes_.close_handle(event);
        if (pipe != win::kInvalidHandle) (void)pipes_.close_handle(pipe);
    }

    win::Handle pipe = win::kInvalidHandle;
    win::Handle event = 0;
    win::Handle process = 0;

private:
    win::Pipes& pipes_;
};

enum class Listening { Pending, Connected };

// Starts the helper elevated; the failure is the outcome to end with. The pending connection is
// cancelled first when there is one: after "already connected" nothing is pending, and waiting
// for an operation that never started could hang this worker.
std::optional<HelperOutcome> start_helper(win::Pipes& pipes, ExchangeHandles& h, win::Overlapped* overlapped,
                                          Listening listening, const std::u16string& exe,
                                          const std::u16string& pipe_name, win::Handle owner_window) {
    const std::u16string parameters = std::u16string(kHelperSwitch) + u" " + pipe_name;
    win::ShellExecuteInfo info;
    info.cb_size = win::kShellExecuteInfoSize;
    info.mask = kHelperStartMask;
    info.hwnd = owner_window;
    info.verb = u"runas";
    info.file = exe.c_str();
    info.parameters = parameters.c_str();
    info.directory = nullptr;
    info.show = win::kSwHide;
    const bool started = pipes.shell_execute_ex(&info);
    const std::uint32_t code = started ? 0 : win::get_last_error();
    h.process = started ? info.process : 0;
    if (started && h.process != 0) return std::nullopt;
    if (listening == Listening::Pending) cancel_pipe_io(pipes, h.pipe, overlapped);
    if (!started && code == win::kErrorCancelled) return HelperDeclined{};
    if (!started) return failed(win_text("start helper", code));
    return failed("start helper: no process handle");
}

// Waits for the helper to connect, or to end first. The event is the first object: when the
// helper connected, wrote and ended before this wait, the connection wins and the reply is read.
std::optional<HelperOutcome> await_connection(win::Pipes& pipes, ExchangeHandles& h, win::Overlapped* overlapped) {
    const std::array<win::Handle, 2> objects{h.event, h.process};
    const std::uint32_t woke = pipes.wait_for_multiple_objects(objects, false, kHelperConnectWaitMs);
    if (woke == win::kWaitObject0) {
        const auto connected = overlapped_result(pipes, h.pipe, overlapped);
        if (!connected) return failed(win_text("pipe connect", connected.error()));
        return std::nullopt;
    }
    cancel_pipe_io(pipes, h.pipe, overlapped);
    if (woke == win::kWaitTimeout) return failed("helper timed out");
    return failed("helper exited without answering (code " + exit_code_text(pipes, h.process) + ")");
}

// The writer must be the process this exchange started.
bool client_is_helper(win::Pipes& pipes, const ExchangeHandles& h) {
    std::uint32_t client = 0;
    if (!pipes.get_named_pipe_client_process_id(h.pipe, &client)) return false;
    const std::uint32_t helper = pipes.get_process_id(h.process);
    return helper != 0 && client == helper;
}

// Reads until the helper closes its end; the failure is the outcome to end with.
base::Result<std::vector<std::uint8_t>, HelperOutcome> read_reply(win::Pipes& pipes, ExchangeHandles& h,
                                                                  win::Overlapped* overlapped) {
    std::vector<std::uint8_t> reply;
    std::vector<std::uint8_t> buffer = new_reply_buffer();
    for (;;) {
        std::uint32_t ignored = 0;
        if (!pipes.read_file(h.pipe, buffer, &ignored, overlapped)) {
            const std::uint32_t code = win::get_last_error();
            if (code == win::kErrorBrokenPipe) break;
            if (code != win::kErrorIoPending) return base::make_err(failed(win_text("read pipe", code)));
            if (pipes.wait_for_single_object(h.event, kHelperReadWaitMs) != win::kWaitObject0) {
                cancel_pipe_io(pipes, h.pipe, overlapped);
                return base::make_err(failed("helper stopped answering"));
            }
        }
        const auto count = overlapped_result(pipes, h.pipe, overlapped);
        if (!count) {
            if (count.error() == win::kErrorBrokenPipe) break;
            return base::make_err(failed(win_text("read pipe", count.error())));
        }
        if (count.value() == 0) break;
        // A count is the platform's word: never taken past the buffer it filled.
        const std::size_t n = std::min<std::size_t>(count.value(), buffer.size());
        reply.insert(reply.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        if (reply.size() > kHelperReplyLimit) return base::make_err(failed("helper reply too large"));
    }
    return reply;
}

}  // namespace

base::Result<std::uint32_t, std::uint32_t> overlapped_result(win::Pipes& pipes, win::Handle pipe,
                                                             win::Overlapped* overlapped) {
    std::uint32_t bytes = 0;
    if (!pipes.get_overlapped_result(pipe, overlapped, &bytes, false)) return base::make_err(win::get_last_error());
    return bytes;
}

void cancel_pipe_io(win::Pipes& pipes, win::Handle pipe, win::Overlapped* overlapped) {
    // Both answers are expected ones (cancelled, or it had already ended): only the end counts.
    (void)pipes.cancel_io_ex(pipe, overlapped);
    std::uint32_t ignored = 0;
    (void)pipes.get_overlapped_result(pipe, overlapped, &ignored, true);
}

std::string exit_code_text(win::Pipes& pipes, win::Handle process) {
    std::uint32_t code = 0;
    if (!pipes.get_exit_code_process(process, &code)) return "?";
    return std::to_string(code);
}

std::vector<std::uint8_t> new_reply_buffer() { return std::vector<std::uint8_t>(kHelperReadSize, 0); }

HelperOutcome read_drive_health_elevated(win::Platform& platform, win::Handle owner_window) {
    win::Pipes& pipes = platform.pipes;
    const auto exe = platform.processes.module_file_name();
    if (!exe) return failed("no exe path");

    const std::u16string name =
        base::encode_wide(helper_pipe_name(platform.processes.current_process_id(), random_key(platform.random)));
    ExchangeHandles h(pipes);
    h.pipe = pipes.create_named_pipe(name.c_str(), kHelperPipeOpenMode, kHelperPipeMode, 1, 0, kHelperPipeInBuffer, 0);
    if (h.pipe == win::kInvalidHandle) return failed(win_text("create pipe", win::get_last_error()));
    h.event = pipes.create_event(true, false, nullptr);
    if (h.event == 0) return failed(win_text("create event", win::get_last_error()));

    win::Overlapped overlapped;
    overlapped.event = h.event;
    Listening listening = Listening::Pending;  // a connect that returns success counts as pending too
    if (!pipes.connect_named_pipe(h.pipe, &overlapped)) {
        const std::uint32_t code = win::get_last_error();
        if (code == win::kErrorPipeConnected) {
            listening = Listening::Connected;
        } else if (code != win::kErrorIoPending) {
            return failed(win_text("listen on pipe", code));
        }
    }

    if (auto ended = start_helper(pipes, h, &overlapped, listening, *exe, name, owner_window)) return std::move(*ended);
    if (listening == Listening::Pending) {
        if (auto ended = await_connection(pipes, h, &overlapped)) return std::move(*ended);
    }
    if (!client_is_helper(pipes, h)) return failed("pipe client is not the helper");

    auto reply = read_reply(pipes, h, &overlapped);
    if (!reply) return std::move(reply).error();
    // Its end is only waited for, never judged: the document decides.
    (void)pipes.wait_for_single_object(h.process, kHelperEndWaitMs);
    auto drives = parse_admin_smart(reply.value());
    if (!drives) {
        return failed("helper reply unreadable (exit code " + exit_code_text(pipes, h.process) +
                      "): " + drives.error());
    }
    return HelperDrives{std::move(drives).value()};
}

}  // namespace zorvan::scanner
