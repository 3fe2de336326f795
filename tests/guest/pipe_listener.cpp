// Runs inside the guest: the application's end of the drive-health pipe, made with the Linux
// backend's own pipe calls as the program's exchange makes it, with the real program started
// in its helper mode (already root, so no elevation) as the writer. Prints the document the
// helper wrote to stdout; every failure is one line on stderr naming the step.
//
//   zorvan-guest-pipe-listener <pipe name> <program>
//
// Exit codes: 0 the document was read and the helper exited 0; 1 usage; 2 the backend cannot
// create the pipe (its Windows error code is on stderr); 3 any later step failed; 4 the document
// was read but the helper exited with another code.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/text.hpp"
#include "platform/linux/linux_platform.hpp"

extern char** environ;

namespace win = zorvan::win;

namespace {

constexpr std::uint32_t kWaitStepMs = 200;
constexpr std::uint32_t kConnectWaitMs = 60'000;
constexpr std::uint32_t kReadWaitMs = 60'000;

int fail(const std::string& step, std::uint32_t code) {
    std::fprintf(stderr, "%s: Win32 error %u\n", step.c_str(), code);
    return 3;
}

// The helper's exit code once it has ended, -1 while it runs or when it ended by a signal.
int exit_code_if_ended(pid_t pid, bool wait) {
    int status = 0;
    if (waitpid(pid, &status, wait ? 0 : WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the event in short steps so that a helper that ends without connecting is noticed.
// True once signalled; false on time-out or when the helper ended (its code in *ended_code).
bool wait_event_or_exit(win::Pipes& pipes, win::Handle event, pid_t helper, std::uint32_t total_ms, int* ended_code) {
    for (std::uint32_t waited = 0; waited < total_ms; waited += kWaitStepMs) {
        const auto r = pipes.wait_for_single_object(event, kWaitStepMs);
        if (r == win::kWaitObject0) return true;
        if (r != win::kWaitTimeout) return false;
        if (helper > 0) {
            const int code = exit_code_if_ended(helper, false);
            if (code != -1) {
                *ended_code = code;
                return false;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <pipe name> <program>\n", argv[0]);
        return 1;
    }
    std::string name = argv[1];
    std::string program = argv[2];
    win::linux_backend::LinuxPlatform machine;
    auto& pipes = machine.pipes;

    const auto wide = zorvan::base::encode_wide(name);
    const win::Handle pipe = pipes.create_named_pipe(
        wide.c_str(), win::kPipeAccessInbound | win::kFileFlagFirstPipeInstance | win::kFileFlagOverlapped,
        win::kPipeTypeByte | win::kPipeReadModeByte | win::kPipeWait | win::kPipeRejectRemoteClients, 1, 0, 65'536, 0);
    if (pipe == win::kInvalidHandle) {
        fail("create pipe", win::get_last_error());
        return 2;
    }
    const win::Handle event = pipes.create_event(true, false, nullptr);
    if (event == 0) return fail("create event", win::get_last_error());

    win::Overlapped overlapped;
    overlapped.event = event;
    bool connected = false;
    if (!pipes.connect_named_pipe(pipe, &overlapped)) {
        const auto code = win::get_last_error();
        if (code == win::kErrorPipeConnected) {
            connected = true;
        } else if (code != win::kErrorIoPending) {
            return fail("listen on pipe", code);
        }
    }

    std::string helper_switch = "--read-drive-health";
    std::vector<char*> helper_argv{program.data(), helper_switch.data(), name.data(), nullptr};
    pid_t helper = 0;
    if (posix_spawn(&helper, program.c_str(), nullptr, nullptr, helper_argv.data(), environ) != 0) {
        std::perror("start helper");
        return 3;
    }

    if (!connected) {
        int ended = -1;
        if (!wait_event_or_exit(pipes, event, helper, kConnectWaitMs, &ended)) {
            std::fprintf(stderr, "helper did not connect (exit code %d)\n", ended);
            return 3;
        }
        std::uint32_t ignored = 0;
        if (!pipes.get_overlapped_result(pipe, &overlapped, &ignored, false))
            return fail("pipe connect", win::get_last_error());
    }

    std::uint32_t client = 0;
    if (!pipes.get_named_pipe_client_process_id(pipe, &client))
        return fail("pipe client process id", win::get_last_error());
    if (client != static_cast<std::uint32_t>(helper)) {
        std::fprintf(stderr, "pipe client is process %u, not the helper (%d)\n", client, static_cast<int>(helper));
        return 3;
    }

    std::string document;
    std::vector<std::uint8_t> buffer(16'384);
    for (;;) {
        std::uint32_t count = 0;
        if (!pipes.read_file(pipe, buffer, &count, &overlapped)) {
            const auto code = win::get_last_error();
            if (code == win::kErrorBrokenPipe) break;
            if (code != win::kErrorIoPending) return fail("read pipe", code);
            int ended = -1;
            if (!wait_event_or_exit(pipes, event, 0, kReadWaitMs, &ended)) {
                std::fprintf(stderr, "helper stopped answering\n");
                return 3;
            }
            if (!pipes.get_overlapped_result(pipe, &overlapped, &count, false)) {
                const auto result_code = win::get_last_error();
                if (result_code == win::kErrorBrokenPipe) break;
                return fail("read pipe", result_code);
            }
        }
        if (count == 0) break;
        document.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
    pipes.close_handle(event);
    pipes.close_handle(pipe);

    const int code = exit_code_if_ended(helper, true);
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fprintf(stderr, "helper exit code %d\n", code);
    return code == 0 ? 0 : 4;
}
