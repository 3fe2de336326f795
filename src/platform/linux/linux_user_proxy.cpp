/*
 * Reports that no per-user proxy setting exists and leaves the passed config unwritten.
 */
#include "platform/linux/linux_user_proxy.hpp"

namespace zorvan::win::linux_backend {

bool LinuxUserProxySettings::get_ie_proxy_config_for_current_user(IeProxyConfig*) {
    set_last_error(kErrorFileNotFound);
    return false;
}

}  // namespace zorvan::win::linux_backend
