#include "scanner/sections/identity.hpp"

#include "scanner/sections/placeholder.hpp"

namespace zorvan::scanner {

IdentityInfo collect_identity(win::Platform&, const SmbiosRead&, bool) {
    IdentityInfo info;
    info.status = ProbeStatus::Unavailable;
    info.reason = std::string(kNotCollectedYet);
    return info;
}

}  // namespace zorvan::scanner
