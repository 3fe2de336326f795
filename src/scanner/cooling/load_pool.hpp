#pragma once
// The load of the cooling test: one thread per logical processor, each spinning eight
// independent floating-point lanes at the lowest priority until the pool's own stop flag is set
// or its deadline has passed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::scanner {

inline constexpr std::size_t kLoadThreadStackBytes = std::size_t{2} * 1024 * 1024;
inline constexpr std::uint32_t kLoadBatchRounds = 100000;

// The body of one load thread: lowers its priority, switches execution-speed throttling off
// (failures of either are ignored), then runs batches until the deadline (monotonic
// nanoseconds) or the stop flag, looking at both once per batch.
void run_load_worker(win::Threads& threads, win::Clock& clock, const std::atomic<bool>& stop,
                     std::uint64_t deadline_ns);

// The running load threads: their handles in index order and a stop flag of their own, apart
// from the run's. Dropping the pool stops and joins them.
class LoadPool {
public:
    explicit LoadPool(win::Platform& platform) : platform_(platform) {}
    ~LoadPool() { stop(); }
    LoadPool(const LoadPool&) = delete;
    LoadPool& operator=(const LoadPool&) = delete;

    // Starts threads named "cooling-load-{index}" for the indices 0 to count - 1; an index whose
    // thread cannot be created is skipped without a word.
    void start(std::uint32_t count, std::uint64_t deadline_ns);
    bool started() const { return started_; }
    std::size_t size() const { return handles_.size(); }
    // Sets the pool's stop flag, then waits for each thread in index order and closes its
    // handle. Safe to call again.
    void stop();

private:
    // The next thread that could be created from *index on, or none after the last index.
    std::optional<win::Handle> next_load_worker(std::uint32_t* index, std::uint32_t end, std::uint64_t deadline_ns);

    win::Platform& platform_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::vector<win::Handle> handles_;
    bool started_ = false;
};

}  // namespace zorvan::scanner
