#pragma once
// The processor on the Linux backend: CPUID natively, the topology from sysfs.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxProcessor final : public Processor {
public:
    // The topology from /sys/devices/system/cpu under the root.
    explicit LinuxProcessor(const SysRoot& root) : root_(root) {}
    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) override;
    bool get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                              std::uint32_t* length) override;
    std::uint32_t get_active_processor_count(std::uint16_t group) override;
    void get_system_info(SystemInfo* info) override;

private:
    const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
