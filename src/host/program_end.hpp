#pragma once
// The one way the program ends, whatever ends it: the window closed (by a person or a signal), the
// page given up on, the X display lost, a library's fatal error. Each of these comes on its own
// path (the main loop's end, Xlib's handler, GLib's log writer), and more than one can come at
// once: a display lost while the box that tells of a lost send is open, a fatal error while the
// end waits for a send. However many come, the program's last task (a send still running makes
// its record; what could not be kept is said) runs once, and every end leaves with the same code,
// chosen from all the ends that came and from what the task answered.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zorvan::host {

enum class EndCause {
    WindowClosed,  // by a person, by a signal
    PageGivenUp,   // the page's process kept ending
    DisplayLost,
    FatalError,  // a library's fatal error (GLib's error level)
};

// The ends that came, in any order.
class EndCauses {
public:
    void add(EndCause cause) { bits_ |= bit(cause); }
    bool has(EndCause cause) const { return (bits_ & bit(cause)) != 0; }

private:
    static unsigned bit(EndCause cause) { return 1U << static_cast<unsigned>(cause); }
    unsigned bits_ = 0;
};

// The process's exit code: kExitReportNotKept when something was not kept, whatever ended the
// program; else kExitFatal after a fatal error or a page given up, else GDK's code 1 after a lost
// display, else kExitOk.
int choose_exit_code(EndCauses causes, bool kept);

// The error output's line that says how the process ends ("zorvan: ending with ...").
std::string ending_line(int code);

class ProgramEnd {
public:
    // task: the program's last task, told the end that came first; answers whether everything the
    // program had to keep was kept. It may run on any thread, on the paths of a lost display and
    // a fatal error inside the library's call: it must touch nothing of X or GTK.
    explicit ProgramEnd(std::function<bool(EndCause)> task);
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // An end came. The first runs the last task on the calling thread; an end on another thread
    // while it runs waits for it. An end on the thread that runs it (the task cannot finish under
    // it) does not wait: the task's answer is not known, so it counts as something not kept.
    // Returns the exit code for all the ends so far.
    int finish(EndCause cause);

    // finish(cause), then ends the process at once with that code, saying so on the error output.
    // For the ends that must not return to their caller (Xlib and GLib end the process themselves
    // when their handlers return).
    [[noreturn]] void end_process(EndCause cause);

private:
    enum class Stage { NotStarted, Running, Done };
    std::function<bool(EndCause)> task_;
    std::mutex mutex_;
    std::condition_variable done_;
    Stage stage_ = Stage::NotStarted;
    std::thread::id runner_;
    EndCauses causes_;
    bool kept_ = true;
};

}  // namespace zorvan::host
