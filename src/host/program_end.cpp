/*
 * Gathers every cause of the program's end into one exit code and runs the last task at most once,
 * under a mutex. finish records the cause. The first caller runs the task with the lock released,
 * while other threads wait on done_ until the stage is Done. A second call from the running thread
 * returns at once, counted as not kept. end_process prints the chosen code's line on standard
 * error and ends with _exit.
 */
#include "host/program_end.hpp"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "build_info.hpp"

namespace zorvan::host {

int choose_exit_code(EndCauses causes, bool kept) {
    // The order sets precedence: not kept beats every cause, and a fatal cause beats a lost
    // display. For example, DisplayLost with FatalError, all kept, gives kExitFatal.
    if (!kept) return kExitReportNotKept;
    if (causes.has(EndCause::FatalError) || causes.has(EndCause::PageGivenUp)) return kExitFatal;
    if (causes.has(EndCause::DisplayLost)) return kExitDisplayLost;
    return kExitOk;
}

std::string ending_line(int code) {
    switch (code) {
        case kExitOk: return "zorvan: ending with code 0";
        case kExitDisplayLost: return "zorvan: ending with code 1, the code of a lost display";
        case kExitFatal: return "zorvan: ending with the fatal code (101)";
        case kExitReportNotKept: return "zorvan: ending with code 102: a report sent or being sent was not kept";
        default: return "zorvan: ending with code " + std::to_string(code);
    }
}

ProgramEnd::ProgramEnd(std::function<bool(EndCause)> task) : task_(std::move(task)) {}

int ProgramEnd::finish(EndCause cause) {
    std::unique_lock lock(mutex_);
    causes_.add(cause);
    switch (stage_) {
        case Stage::NotStarted: {
            stage_ = Stage::Running;
            runner_ = std::this_thread::get_id();
            // Unlocked so that ends on other threads can still add their cause and reach the wait.
            // A null task counts as kept.
            lock.unlock();
            const bool kept = !task_ || task_(cause);
            lock.lock();
            kept_ = kept_ && kept;
            stage_ = Stage::Done;
            done_.notify_all();
            break;
        }
        case Stage::Running:
            if (runner_ == std::this_thread::get_id()) {
                std::fputs("zorvan: the program ended again before its last task finished\n", stderr);
                return choose_exit_code(causes_, false);
            }
            done_.wait(lock, [this] { return stage_ == Stage::Done; });
            break;
        case Stage::Done: break;
    }
    return choose_exit_code(causes_, kept_);
}

void ProgramEnd::end_process(EndCause cause) {
    const int code = finish(cause);
    std::fprintf(stderr, "%s\n", ending_line(code).c_str());
    std::fflush(stderr);
    _exit(code);
}

}  // namespace zorvan::host
