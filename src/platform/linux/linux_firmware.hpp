#pragma once
// The firmware table on the Linux backend: SMBIOS from sysfs.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxFirmware final : public Firmware {
public:
    // Reads /sys/firmware/dmi/tables: DMI (the structure table) and smbios_entry_point.
    explicit LinuxFirmware(const SysRoot& root) : root_(root) {}
    std::uint32_t get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                            std::span<std::uint8_t> buffer) override;

private:
    const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
