#pragma once
// SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) end the
// program as a closed window does, not at once by their default action: a send the server has
// taken must still make its record. GLib's own signal sources note the signal in their handler
// and run the callback later from the main loop, where the window can be closed safely; nothing
// else runs inside the signal handler. While the sources live the default action never comes
// back: a signal that comes while the program's end runs reaches the callback only when a loop
// runs again (the note or the box the end shows), and the host decides there what it changes.
#include <functional>
#include <memory>
#include <vector>

namespace zorvan::host {

class EndSignals {
public:
    // on_signal runs on the thread of the default main loop with the signal's name ("SIGTERM"),
    // once for each time a signal came while the loop ran or before it ran again. A signal the
    // program was started with ignored (nohup, a shell's background job) stays ignored.
    explicit EndSignals(std::function<void(const char* name)> on_signal);
    // From now on the signals go to `on_signal` instead (on the main loop's thread, as above). A
    // signal that reached the first callback before (a loop ran early) is passed on once more,
    // from the main loop, so that one that came during the start still ends the program.
    void route_to(std::function<void(const char* name)> on_signal);
    // The signals' default actions come back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    struct Watch;

    struct Rerun;
    // Runs the callback for a signal that came (from the signal's source).
    void deliver(const char* name);

private:
    std::function<void(const char*)> on_signal_;
    // The last signal the first callback got, until route_to.
    const char* early_ = nullptr;
    bool routed_ = false;
    std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace zorvan::host
