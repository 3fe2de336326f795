#include "platform/linux/linux_power.hpp"

namespace zorvan::win::linux_backend {

bool LinuxPower::get_system_power_status(SystemPowerStatus* status) {
    *status = SystemPowerStatus{kAcLineOnline, kBatteryFlagNoSystemBattery, kBatteryPercentUnknown, 0,
                                kBatteryLifeUnknown, kBatteryLifeUnknown};
    return true;
}

}  // namespace zorvan::win::linux_backend
