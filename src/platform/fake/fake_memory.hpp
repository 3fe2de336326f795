#pragma once
// The memory status and the installed total.
#include <cstdint>
#include <optional>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeMemory final : public Memory {
public:
    FakeMemory();
    MemoryStatusEx status;  // length is checked against the caller's, then copied
    std::uint32_t status_error = 0;
    std::optional<std::uint64_t> installed_kib = 16ull * 1024 * 1024;
    std::uint32_t installed_error = kErrorInvalidData;  // when installed_kib is none

    bool global_memory_status_ex(MemoryStatusEx* out) override;
    bool get_physically_installed_system_memory(std::uint64_t* total_kib) override;
};

}  // namespace zorvan::win::fake
