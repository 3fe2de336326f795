#pragma once
// The random source on the Linux backend: the kernel's getrandom.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxRandom final : public RandomSource {
public:
    bool process_prng(std::span<std::uint8_t> buffer) override;
};

}  // namespace zorvan::win::linux_backend
