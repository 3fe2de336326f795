#pragma once
// Memory totals on the Linux backend: /proc/meminfo; the installed memory from the firmware's
// memory devices.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxMemory final : public Memory {
public:
    // /proc/meminfo under the root; the firmware table for the installed memory.
    LinuxMemory(const SysRoot& root, Firmware& firmware) : root_(root), firmware_(firmware) {}
    bool global_memory_status_ex(MemoryStatusEx* status) override;
    // The sum of the firmware's memory devices, as Windows computes it; fails with 13 when the
    // firmware table cannot be read.
    bool get_physically_installed_system_memory(std::uint64_t* total_kib) override;

private:
    const SysRoot& root_;
    Firmware& firmware_;
};

}  // namespace zorvan::win::linux_backend
