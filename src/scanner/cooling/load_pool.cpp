#include "scanner/cooling/load_pool.hpp"

#include <array>
#include <cstring>
#include <string>

#include "base/text.hpp"

namespace zorvan::scanner {

void run_load_worker(win::Threads& threads, win::Clock& clock, const std::atomic<bool>& stop,
                     std::uint64_t deadline_ns) {
    // The load must not starve the page or the sampler, and must not be slowed down by the
    // system's power throttling, which would hide what the cooling allows.
    (void)threads.set_thread_priority(threads.current_thread(), win::kThreadPriorityLowest);
    std::array<std::uint8_t, win::kThreadPowerThrottlingStateSize> throttling{};
    const std::uint32_t fields[3] = {win::kThreadPowerThrottlingCurrentVersion,
                                     win::kThreadPowerThrottlingExecutionSpeed, 0};
    std::memcpy(throttling.data(), fields, sizeof fields);
    (void)threads.set_thread_information(threads.current_thread(), win::kThreadPowerThrottling, throttling);

    std::array<double, 8> lanes = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7};
    if (stop.load()) return;
    for (;;) {
        if (clock.monotonic_ns() >= deadline_ns) return;
        for (std::uint32_t round = 0; round < kLoadBatchRounds; ++round) {
            for (double& lane : lanes) lane = lane * 0.9999999 + 0.0000001;
        }
        // Storing the lanes where the compiler must assume they are read keeps the work.
        volatile double sink[8];
        for (std::size_t i = 0; i < lanes.size(); ++i) sink[i] = lanes[i];
        (void)sink;
        if (stop.load()) return;
    }
}

std::optional<win::Handle> LoadPool::next_load_worker(std::uint32_t* index, std::uint32_t end,
                                                      std::uint64_t deadline_ns) {
    while (*index < end) {
        const std::uint32_t i = (*index)++;
        win::Platform& platform = platform_;
        auto body = [&platform, stop = stop_, deadline_ns, i] {
            try {
                const std::u16string name = base::encode_wide("cooling-load-" + std::to_string(i));
                (void)platform.threads.set_thread_description(platform.threads.current_thread(), name.c_str());
                run_load_worker(platform.threads, platform.clock, *stop, deadline_ns);
            } catch (...) {
                // A load thread that fails ends alone; the test goes on with the others.
            }
        };
        const win::Handle handle = platform_.threads.create_thread(kLoadThreadStackBytes, std::move(body));
        if (handle != 0) return handle;
    }
    return std::nullopt;
}

void LoadPool::start(std::uint32_t count, std::uint64_t deadline_ns) {
    started_ = true;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    handles_.reserve(count);  // no allocation between creating a thread and keeping its handle
    std::uint32_t index = 0;
    while (auto handle = next_load_worker(&index, count, deadline_ns)) handles_.push_back(*handle);
}

void LoadPool::stop() {
    if (stop_) stop_->store(true);
    for (const win::Handle handle : handles_) {
        (void)platform_.threads.wait_for_thread(handle, win::kInfinite);  // a thread that failed is joined alike
        (void)platform_.threads.close_thread(handle);
    }
    handles_.clear();
}

}  // namespace zorvan::scanner
