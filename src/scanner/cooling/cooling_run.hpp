#pragma once
// The shared record of one cooling load test: held by the application state (one run at a
// time) and by the sampler thread, freed when the last of them lets go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/poison_mutex.hpp"
#include "scanner/model/cooling_sample.hpp"

namespace zorvan::scanner {

enum class CoolingState : std::uint8_t { Running = 0, Done = 1, Cancelled = 2, Error = 3 };

// "running", "done", "cancelled", "error".
std::string_view cooling_state_text(CoolingState state);

inline constexpr std::uint64_t kCoolingIdleMs = 3000;
inline constexpr std::uint64_t kCoolingTotalMs = 33000;

// Fields in the order the progress is answered to the page.
struct CoolingProgress {
    CoolingState state = CoolingState::Running;
    std::uint64_t elapsed_ms = 0;
    std::uint64_t idle_ms = kCoolingIdleMs;
    std::uint64_t total_ms = kCoolingTotalMs;
    std::uint32_t threads = 0;  // load threads; fixed at creation
    std::optional<double> base_mhz;
    std::optional<bool> on_ac;
    std::optional<bool> saver;
    std::vector<CoolingSample> samples;
};

struct CoolingRun {
    explicit CoolingRun(std::uint32_t threads) : progress(CoolingProgress{.threads = threads}) {}
    CoolingRun(const CoolingRun&) = delete;
    CoolingRun& operator=(const CoolingRun&) = delete;

    // Written by the sampler, copied by the progress command (the progress lock).
    base::PoisonMutex<CoolingProgress> progress;
    // Set without the progress lock, polled by the sampler without locking.
    std::atomic<bool> stop{false};
};

// A copy of the progress, samples included, taken under the progress lock. A lock left
// poisoned is read all the same: the page still sees what the run had when it failed.
CoolingProgress snapshot_cooling_progress(CoolingRun& run);

}  // namespace zorvan::scanner
