#pragma once
// The random source: deterministic bytes.
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeRandom final : public RandomSource {
public:
    std::uint32_t fail_error = 0;
    // Deterministic bytes: a counter that runs on across calls.
    bool process_prng(std::span<std::uint8_t> buffer) override;

private:
    std::mutex mutex_;
    std::uint8_t next_ = 1;
};

}  // namespace zorvan::win::fake
