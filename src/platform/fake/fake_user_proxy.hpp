#pragma once
// The user's proxy setting as the test sets it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeUserProxySettings final : public UserProxySettings {
public:
    IeProxyConfig config;  // answered while fail_error is 0
    std::uint32_t fail_error = 0;
    // Calls so far, failed ones included.
    std::size_t calls() const;
    bool get_ie_proxy_config_for_current_user(IeProxyConfig* out) override;

private:
    std::atomic<std::size_t> calls_{0};
};

}  // namespace zorvan::win::fake
