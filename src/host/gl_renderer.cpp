/*
 * Finds the OpenGL renderer's name in a child process and reads it back in the parent.
 * RendererProbe runs /proc/self/exe again with kRendererProbeArgument, which that executable
 * answers with run_renderer_probe, writing one tab-separated line to its standard output. finish
 * polls the pipe until end of file or the deadline, reaps the child and parses the line.
 * decide_rendering_path gives the override variable and this probe (or a fresh one) to
 * choose_rendering_path.
 */
#include "host/gl_renderer.hpp"

#include <epoxy/gl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace zorvan::host {

namespace {

// Takes ownership of error: its message is copied into the result before the error is freed. With
// no GError, the fixed text stands as the failure.
DetectedRenderer failed(GError* error, const char* what) {
    DetectedRenderer result{std::nullopt, error ? error->message : what};
    if (error) g_error_free(error);
    return result;
}

// One line of the child's answer, read back.
DetectedRenderer parse_answer(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const auto tab = text.find('\t');
    if (tab == std::string_view::npos) return {std::nullopt, "the renderer probe gave no answer"};
    const std::string_view kind = text.substr(0, tab), value = text.substr(tab + 1);
    if (kind == "renderer" && !value.empty()) return {std::string(value), {}};
    // A failure line gives its own text. A line with an empty value, renderer or not, gives a
    // fixed text instead.
    return {std::nullopt, std::string(value.empty() ? "the renderer probe failed" : value)};
}

}  // namespace

DetectedRenderer detect_gl_renderer(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window) return {std::nullopt, "the window is not realized"};
    GError* error = nullptr;
    GdkGLContext* context = gdk_window_create_gl_context(gdk_window, &error);
    if (!context) return failed(error, "no context");
    if (!gdk_gl_context_realize(context, &error)) {
        g_object_unref(context);
        return failed(error, "the context could not be realized");
    }
    // Made current so that glGetString reads this context's renderer; it is cleared again before
    // the context is unreferenced.
    gdk_gl_context_make_current(context);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    DetectedRenderer result =
        name ? DetectedRenderer{std::string(name), {}} : DetectedRenderer{std::nullopt, "no renderer name"};
    gdk_gl_context_clear_current();
    g_object_unref(context);
    return result;
}

void run_renderer_probe() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::puts("failure\tcannot open the display");
        std::fflush(stdout);
        // Code 0 even on failure: the parent reads only the line and passes no status to waitpid.
        std::_Exit(0);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    const DetectedRenderer detected = detect_gl_renderer(window);
    // The answer is one line: a line break in a driver's text would cut it short.
    std::string value = detected.renderer ? *detected.renderer : detected.failure;
    for (char& c : value)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("%s\t%s\n", detected.renderer ? "renderer" : "failure", value.c_str());
    // Ends here, without the exit handlers: the display's and the driver's teardown is no use
    // to a process that has answered (and a leak checker would only report GTK's own memory).
    std::fflush(stdout);
    std::_Exit(0);
}

RendererProbe::RendererProbe() {
    gchar* argv[] = {const_cast<gchar*>("/proc/self/exe"), const_cast<gchar*>(kRendererProbeArgument.data()), nullptr};
    GError* error = nullptr;
    GPid pid = 0;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for waitpid in finish or the destructor; only its
    // standard output is piped, into out_.
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                  &out_, nullptr, &error)) {
        start_failure_ = std::string("the renderer probe did not start: ") + (error ? error->message : "");
        if (error) g_error_free(error);
        return;
    }
    pid_ = pid;
}

RendererProbe::~RendererProbe() {
    if (out_ >= 0) close(out_);
    // A probe that was never finished is killed and reaped here; after finish, pid_ is -1 and this
    // is skipped.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

DetectedRenderer RendererProbe::finish(std::chrono::milliseconds limit) {
    // A second call, or one after a failed start, reports that instead of reading a closed pipe.
    if (pid_ <= 0)
        return {std::nullopt, start_failure_.empty() ? "the renderer probe was already asked" : start_failure_};
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timed_out = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{out_, POLLIN, 0};
        // One deadline covers all reads: each poll waits only for what is left. For example, a
        // 3000 ms limit after 1200 ms of reads leaves an 1800 ms poll.
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) == 0) {
            timed_out = true;
            break;
        }
        char buffer[512];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(out_);
    out_ = -1;
    // Only a child that overran is killed; one that closed its output is just reaped.
    if (timed_out) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (timed_out)
        return {std::nullopt, "the renderer probe gave no answer within " + std::to_string(limit.count()) + " ms"};
    return parse_answer(answer);
}

namespace {

std::optional<std::string_view> rendering_override() {
    const char* value = g_getenv(kRenderingOverrideVariable);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

std::unique_ptr<RendererProbe> start_renderer_probe() {
    if (is_rendering_override(rendering_override())) return nullptr;
    return std::make_unique<RendererProbe>();
}

RenderingDecision decide_rendering_path(RendererProbe* probe) {
    // choose_rendering_path calls this only when there is no valid override, so a fresh probe is
    // spawned here only then, and only when probe is null.
    return choose_rendering_path(rendering_override(), [probe] {
        if (probe) return probe->finish();
        RendererProbe own;
        return own.finish();
    });
}

}  // namespace zorvan::host
