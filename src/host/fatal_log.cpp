#include "host/fatal_log.hpp"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "build_info.hpp"

namespace zorvan::host {

namespace {

// Lives until the process ends; set once, before the writer can run.
const std::function<bool()>* last_task = nullptr;

[[noreturn]] void end_after_fatal_error() {
    // Two threads meeting fatal errors at once: the first ends the process, the other waits for it.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true))
        for (;;) pause();
    std::fputs("zorvan: a library met a fatal error (above); ending with the fatal code\n", stderr);
    const bool kept = !last_task || !*last_task || (*last_task)();
    std::fflush(stderr);
    _exit(kept ? kExitFatal : kExitReportNotKept);
}

// GLib aborts once a writer returns from an error-level message, so for those this one never
// does. g_error's old-style messages reach it too, through GLib's default handler.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & G_LOG_LEVEL_ERROR) == 0) return g_log_writer_default(level, fields, count, nullptr);
    // The library's own message, as GLib would have written it (the default writer would abort).
    g_log_writer_standard_streams(level, fields, count, nullptr);
    end_after_fatal_error();
}

}  // namespace

void end_on_fatal_log(std::function<bool()> before_exit) {
    last_task = new std::function<bool()>(std::move(before_exit));
    g_log_set_writer_func(write_log, nullptr, nullptr);
}

}  // namespace zorvan::host
