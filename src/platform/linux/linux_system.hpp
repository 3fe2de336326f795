#pragma once
// The machine-facing groups of the Linux backend: SMBIOS from sysfs, memory from sysinfo and
// /proc/meminfo, the processor from CPUID and sysfs topology, power status and the kernel's
// random source.
#include <string>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxFirmware final : public Firmware {
public:
    // dmi_dir holds DMI (the structure table) and smbios_entry_point.
    explicit LinuxFirmware(std::string dmi_dir = "/sys/firmware/dmi/tables") : dir_(std::move(dmi_dir)) {}
    std::uint32_t get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                            std::span<std::uint8_t> buffer) override;

private:
    std::string dir_;
};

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

class LinuxPower final : public Power {
public:
    // A machine without system batteries on mains power.
    bool get_system_power_status(SystemPowerStatus* status) override;
};

class LinuxRandom final : public RandomSource {
public:
    bool process_prng(std::span<std::uint8_t> buffer) override;
};

}  // namespace zorvan::win::linux_backend
