#include "scanner/sections/gpus.hpp"

namespace zorvan::scanner {

std::vector<GpuInfo> collect_gpus(win::Platform&) {
    return {};
}

}  // namespace zorvan::scanner
