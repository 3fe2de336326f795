#pragma once
// Test doubles of the platform services the server client reads.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::testing {

class FakeEnvironment : public win::Environment {
public:
    // Sets a variable from UTF-8 text (ASCII names).
    void set(std::string_view name, std::string_view value);
    void set_units(std::string_view name, std::u16string value);
    void unset(std::string_view name);
    std::optional<std::u16string> get_variable(const std::u16string& name) override;

private:
    std::map<std::u16string, std::u16string> vars_;
};

class FakeUserProxySettings : public win::UserProxySettings {
public:
    bool fail = false;
    win::IeProxyConfig config;
    int calls = 0;
    bool get_ie_proxy_config_for_current_user(win::IeProxyConfig* out) override;
};

}  // namespace zorvan::testing
