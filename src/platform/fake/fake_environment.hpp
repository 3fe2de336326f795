#pragma once
// The process environment, with Windows or Linux rules for the case of names.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeEnvironment final : public Environment {
public:
    // Names match without regard to ASCII case, as on Windows; with case_sensitive_names they
    // match exactly, as on Linux, where HTTP_PROXY and http_proxy are two variables. Set it
    // before setting variables.
    bool case_sensitive_names = false;

    // A value from UTF-8 text (invalid UTF-8 becomes U+FFFD).
    void set(std::string_view name, std::string_view value);
    // A value as raw UTF-16 units, which need not be valid Unicode.
    void set_units(std::string_view name, std::u16string value);
    void unset(std::string_view name);
    std::optional<std::u16string> get_variable(const std::u16string& name) override;

private:
    std::u16string key(std::u16string_view name) const;

    std::mutex mutex_;
    std::map<std::u16string, std::u16string> vars_;  // by key()
};

}  // namespace zorvan::win::fake
