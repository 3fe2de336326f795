#include "host/fatal_log.hpp"

#include <glib.h>

#include <cstdio>

namespace zorvan::host {

namespace {

// Lives until the process ends; set once, before the writer can run.
ProgramEnd* program_end = nullptr;

// GLib aborts once a writer returns from an error-level message, so for those this one never
// does. g_error's old-style messages reach it too, through GLib's default handler. Two threads
// meeting fatal errors at once, or a fatal error during another end, meet in the program's one
// end: the last task runs once and all leave with its code.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & G_LOG_LEVEL_ERROR) == 0) return g_log_writer_default(level, fields, count, nullptr);
    // The library's own message, as GLib would have written it (the default writer would abort).
    g_log_writer_standard_streams(level, fields, count, nullptr);
    std::fputs("zorvan: a library met a fatal error (above)\n", stderr);
    program_end->end_process(EndCause::FatalError);
}

}  // namespace

void end_on_fatal_log(ProgramEnd& end) {
    program_end = &end;
    g_log_set_writer_func(write_log, nullptr, nullptr);
}

}  // namespace zorvan::host
