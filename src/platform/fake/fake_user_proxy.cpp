/*
 * Counts each call atomically, then either fails with fail_error as last error or copies config
 * out.
 */
#include "platform/fake/fake_user_proxy.hpp"

#include <cstddef>

namespace zorvan::win::fake {

std::size_t FakeUserProxySettings::calls() const { return calls_.load(); }

bool FakeUserProxySettings::get_ie_proxy_config_for_current_user(IeProxyConfig* out) {
    ++calls_;
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    *out = config;
    return true;
}

}  // namespace zorvan::win::fake
