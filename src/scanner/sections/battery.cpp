#include "scanner/sections/battery.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

BatteryInfo collect_battery(win::Platform&) {
    BatteryInfo info;
    info.status = ProbeStatus::Unavailable;
    info.reason = std::string(kNotCollectedYet);
    return info;
}

}  // namespace zorvan::scanner
