#include "scanner/sections/smbios_read.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

SmbiosRead read_smbios_table(win::Platform&) { return base::make_err(std::string(kNotCollectedYet)); }

}  // namespace zorvan::scanner
