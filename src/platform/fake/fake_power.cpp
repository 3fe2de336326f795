/*
 * Answers the power status query from scripted fields, or fails with a scripted error.
 */
#include "platform/fake/fake_power.hpp"

namespace zorvan::win::fake {

// A nonzero fail_error fails the call with it as last error and leaves *out untouched.
bool FakePower::get_system_power_status(SystemPowerStatus* out) {
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    *out = status;
    return true;
}

}  // namespace zorvan::win::fake
