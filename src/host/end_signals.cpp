#include "host/end_signals.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <utility>

namespace zorvan::host {

struct EndSignals::Watch {
    const std::function<void(const char*)>* on_signal;
    const char* name;
    guint source = 0;
};

namespace {

struct EndSignal {
    int number;
    const char* name;
};
constexpr EndSignal kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

bool ignored_since_start(int number) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

gboolean dispatch_end_signal(gpointer data) {
    const auto& watch = *static_cast<const EndSignals::Watch*>(data);
    (*watch.on_signal)(watch.name);
    return G_SOURCE_CONTINUE;
}

}  // namespace

EndSignals::EndSignals(std::function<void(const char* name)> on_signal) : on_signal_(std::move(on_signal)) {
    for (const auto& end_signal : kEndSignals) {
        if (ignored_since_start(end_signal.number)) continue;
        auto watch = std::make_unique<Watch>(Watch{&on_signal_, end_signal.name});
        watch->source = g_unix_signal_add(end_signal.number, dispatch_end_signal, watch.get());
        watches_.push_back(std::move(watch));
    }
}

EndSignals::~EndSignals() {
    for (const auto& watch : watches_) g_source_remove(watch->source);
}

}  // namespace zorvan::host
