#pragma once
// The shared record of one cooling load test: held by the application state (one run at a
// time) and by the sampler thread, freed when the last of them lets go.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/poison_mutex.hpp"
#include "base/record_fields.hpp"
#include "scanner/model/cooling_sample.hpp"

namespace zorvan::scanner {

enum class CoolingState : std::uint8_t { Running = 0, Done = 1, Cancelled = 2, Error = 3 };

inline constexpr std::array<std::string_view, 4> kCoolingStateWords = {"running", "done", "cancelled", "error"};
inline std::span<const std::string_view> enum_words(CoolingState) { return kCoolingStateWords; }
inline std::string_view to_text(CoolingState s) { return kCoolingStateWords[static_cast<std::size_t>(s)]; }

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

// A base speed that is not finite is written as null.
template <class F>
void describe(const CoolingProgress& r, F&& f) {
    f("state", r.state);
    f("elapsedMs", r.elapsed_ms);
    f("idleMs", r.idle_ms);
    f("totalMs", r.total_ms);
    f("threads", r.threads);
    f("baseMhz", r.base_mhz);
    f("onAc", r.on_ac);
    f("saver", r.saver);
    f("samples", r.samples);
}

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
