/*
 * Holds a scripted power status and a failure code for the power status query.
 */
#pragma once
// The power status.
#include <cstdint>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakePower final : public Power {
public:
    // The default is AC power with no system battery, so the percentage and both battery life
    // times are unknown.
    SystemPowerStatus status{kAcLineOnline,       kBatteryFlagNoSystemBattery, kBatteryPercentUnknown, 0,
                             kBatteryLifeUnknown, kBatteryLifeUnknown};
    // Nonzero makes the query fail with this error.
    std::uint32_t fail_error = 0;
    bool get_system_power_status(SystemPowerStatus* out) override;
};

}  // namespace zorvan::win::fake
