#pragma once
// Memory totals on the Linux backend: sysinfo and /proc/meminfo; the installed memory from the
// firmware's memory devices.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxMemory final : public Memory {
public:
    explicit LinuxMemory(Firmware& firmware) : firmware_(firmware) {}
    bool global_memory_status_ex(MemoryStatusEx* status) override;
    // The sum of the firmware's memory devices, as Windows computes it; fails with 13 when the
    // firmware table cannot be read.
    bool get_physically_installed_system_memory(std::uint64_t* total_kib) override;

private:
    Firmware& firmware_;
};

}  // namespace zorvan::win::linux_backend
