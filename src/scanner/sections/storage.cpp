#include "scanner/sections/storage.hpp"

namespace zorvan::scanner {

StorageScan scan_storage(win::Platform&, bool, bool, const std::vector<DriveSmart>&) { return {}; }

}  // namespace zorvan::scanner
