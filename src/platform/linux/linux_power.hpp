#pragma once
// The power status on the Linux backend, from the kernel's power supplies: on external power
// when a mains adapter or USB port reports itself online; the battery flag and charge from the
// system batteries present.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPower final : public Power {
public:
    // The batteries and adapters are under /sys/class/power_supply of the root.
    explicit LinuxPower(const SysRoot& root) : root_(root) {}
    bool get_system_power_status(SystemPowerStatus* status) override;

private:
    const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
