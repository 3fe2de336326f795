#pragma once
// The power status on the Linux backend.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPower final : public Power {
public:
    // A machine without system batteries on mains power.
    bool get_system_power_status(SystemPowerStatus* status) override;
};

}  // namespace zorvan::win::linux_backend
