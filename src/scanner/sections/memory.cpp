#include "scanner/sections/memory.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

MemoryInfo collect_memory(win::Platform&, const SmbiosRead&) {
    MemoryInfo info;
    info.status = ProbeStatus::Unavailable;
    info.reason = std::string(kNotCollectedYet);
    return info;
}

}  // namespace zorvan::scanner
