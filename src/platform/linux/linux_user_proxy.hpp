#pragma once
// The user's proxy setting on the Linux backend: there is no per-user Internet Options setting.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxUserProxySettings final : public UserProxySettings {
public:
    // The call fails with ERROR_FILE_NOT_FOUND, as it does for a user who never had the setting.
    bool get_ie_proxy_config_for_current_user(IeProxyConfig* config) override;
};

}  // namespace zorvan::win::linux_backend
