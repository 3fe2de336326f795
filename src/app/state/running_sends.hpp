#pragma once
// The sends (submit) still running. A send that reached the server makes the record that keeps its
// claim code; the program must not end between the two, so its end waits for running sends.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorvan::app {

class RunningSends {
public:
    // Counts a send as running until the guard is destroyed.
    class Guard {
    public:
        explicit Guard(RunningSends& sends) : sends_(&sends) { sends.begin(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { sends_->end(); }

    private:
        RunningSends* sends_;
    };

    // Waits until no send is running, or at most `bound`; says whether none is.
    bool wait_until_none(std::chrono::milliseconds bound);
    int running();

private:
    void begin();
    void end();

    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

}  // namespace zorvan::app
