#pragma once
// Whether the window loads its page again after the page's process ended, or gives up. Engines
// and drivers do crash, and memory pressure ends web processes: one end costs the person only the
// screen they were on. A process that ends again and again (a driver that fails on every start)
// would make the window flash forever, so after a few ends close together the program stops
// and says so.
#include <chrono>
#include <cstddef>
#include <deque>

namespace zorvan::host {

class PageRestarts {
public:
    using Clock = std::chrono::steady_clock;
    enum class Decision { Reload, GiveUp };

    // Three ends within one minute give up; ends further apart reload every time.
    static constexpr std::size_t kMostEnds = 3;
    static constexpr std::chrono::seconds kWindow{60};

    // Counts an end of the page's process at `at` (times never go back) and says what follows.
    [[nodiscard]] Decision on_end(Clock::time_point at);

    // The ends counted within the last window, the one just counted included.
    std::size_t recent_ends() const { return ends_.size(); }

private:
    std::deque<Clock::time_point> ends_;  // oldest first, none older than the window
};

}  // namespace zorvan::host
