/*
 * Watches SIGTERM, SIGINT and SIGHUP through GLib's Unix signal sources, one Watch for each that
 * was not ignored at start, and hands each signal's name to whichever callback is current. Until
 * route_to is called, deliver also keeps the latest name in early_. route_to swaps the callback
 * and, if a signal already came, queues a Rerun on the idle queue so that the new callback sees it
 * too. The destructor removes every source the constructor added.
 */
#include "host/end_signals.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <utility>

namespace zorvan::host {

// Heap-held so that its address, given to GLib as the source's data, stays fixed while watches_
// grows.
struct EndSignals::Watch {
    EndSignals* signals;
    const char* name;
    guint source = 0;
};

// A signal the first callback got, passed on to the routed one from the main loop.
struct EndSignals::Rerun {
    std::function<void(const char*)> on_signal;
    const char* name;
};

namespace {

struct EndSignal {
    int number;
    const char* name;
};
constexpr EndSignal kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// True only when the inherited disposition is plain SIG_IGN; a failing sigaction counts as not
// ignored, so that signal is still watched.
bool ignored_since_start(int number) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

gboolean rerun_early_signal(gpointer data) {
    const auto* rerun = static_cast<const EndSignals::Rerun*>(data);
    rerun->on_signal(rerun->name);
    delete rerun;
    return G_SOURCE_REMOVE;
}

}  // namespace

EndSignals::EndSignals(std::function<void(const char* name)> on_signal) : on_signal_(std::move(on_signal)) {
    for (const auto& end_signal : kEndSignals) {
        if (ignored_since_start(end_signal.number)) continue;
        auto watch = std::make_unique<Watch>(Watch{this, end_signal.name});
        watch->source = g_unix_signal_add(
            end_signal.number,
            [](gpointer data) -> gboolean {
                const auto& watch = *static_cast<const Watch*>(data);
                watch.signals->deliver(watch.name);
                return G_SOURCE_CONTINUE;
            },
            watch.get());
        watches_.push_back(std::move(watch));
    }
}

void EndSignals::deliver(const char* name) {
    if (!routed_) early_ = name;
    on_signal_(name);
}

void EndSignals::route_to(std::function<void(const char* name)> on_signal) {
    on_signal_ = std::move(on_signal);
    routed_ = true;
    // The Rerun holds its own copy of the new callback, and rerun_early_signal deletes it after
    // one call. The name is a string literal from kEndSignals, so the pointer stays valid until
    // the idle call runs.
    if (early_) g_idle_add(rerun_early_signal, new Rerun{on_signal_, early_});
    early_ = nullptr;
}

EndSignals::~EndSignals() {
    for (const auto& watch : watches_) g_source_remove(watch->source);
}

}  // namespace zorvan::host
