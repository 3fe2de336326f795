#pragma once
// The power status on the Linux backend: mains power, no system battery yet.
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPower final : public Power {
public:
    // The batteries and adapters are under /sys/class/power_supply of the root.
    explicit LinuxPower(const SysRoot& root) : root_(root) {}
    // A machine without system batteries on mains power.
    bool get_system_power_status(SystemPowerStatus* status) override;

private:
    [[maybe_unused]] const SysRoot& root_;
};

}  // namespace zorvan::win::linux_backend
