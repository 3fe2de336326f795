#include "scanner/sections/display.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

DisplayInfo collect_display(win::Platform&, bool) {
    DisplayInfo info;
    info.status = ProbeStatus::Unavailable;
    info.reason = std::string(kNotCollectedYet);
    return info;
}

}  // namespace zorvan::scanner
