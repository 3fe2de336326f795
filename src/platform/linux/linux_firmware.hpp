#pragma once
// The firmware table on the Linux backend: SMBIOS from sysfs.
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

}  // namespace zorvan::win::linux_backend
