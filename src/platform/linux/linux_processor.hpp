#pragma once
// The processor on the Linux backend: CPUID natively, the topology from sysfs.
#include <string>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxProcessor final : public Processor {
public:
    explicit LinuxProcessor(std::string cpu_dir = "/sys/devices/system/cpu") : dir_(std::move(cpu_dir)) {}
    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) override;
    bool get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                              std::uint32_t* length) override;
    std::uint32_t get_active_processor_count(std::uint16_t group) override;
    void get_system_info(SystemInfo* info) override;

private:
    std::string dir_;
};

}  // namespace zorvan::win::linux_backend
