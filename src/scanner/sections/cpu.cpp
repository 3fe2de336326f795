#include "scanner/sections/cpu.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

CpuInfo collect_cpu(win::Platform&) {
    CpuInfo info;
    info.status = ProbeStatus::Unavailable;
    info.reason = std::string(kNotCollectedYet);
    return info;
}

}  // namespace zorvan::scanner
