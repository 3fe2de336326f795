#pragma once
// The cooling test's sampler: the body of the thread "cooling-sampler". It watches the machine
// at rest for the idle time, then loads every logical processor for the load time, and takes a
// sample every 500 ms on a fixed schedule into the run's progress.
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/win.hpp"
#include "scanner/cooling/cooling_run.hpp"

namespace zorvan::scanner {

inline constexpr std::chrono::milliseconds kCoolingIdle{3000};
inline constexpr std::chrono::milliseconds kCoolingLoad{30000};
inline constexpr std::chrono::milliseconds kCoolingTickPeriod{500};
inline constexpr std::chrono::milliseconds kCoolingSleepSlice{50};
// The load threads stop on their own this long after the load should have ended, should the
// sampler be unable to stop them.
inline constexpr std::chrono::milliseconds kLoadDeadlineGrace{5000};
inline constexpr std::size_t kSamplerStackBytes = std::size_t{2} * 1024 * 1024;

// Runs the test to its end: done after idle + load, cancelled when the run's stop flag is set.
// Every load thread is joined and every counter and battery handle closed before the final
// state is written. Anything that fails inside ends the run in state error, as does a progress
// lock left poisoned (the sampler cannot trust what it would write there).
void run_cooling_sampler(win::Platform& platform, std::uint32_t threads, std::shared_ptr<CoolingRun> run,
                         std::chrono::milliseconds idle, std::chrono::milliseconds load);

// The thread body: names the thread "cooling-sampler", then runs the sampler.
void sampler_thread_main(win::Platform& platform, std::uint32_t threads, std::shared_ptr<CoolingRun> run,
                         std::chrono::milliseconds idle, std::chrono::milliseconds load);

}  // namespace zorvan::scanner
