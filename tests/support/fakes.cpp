/*
 * Implements the fake environment as a map keyed by UTF-16 names, and the fake proxy settings as a
 * call counter that either fails or copies out a stored config.
 */
#include "support/fakes.hpp"

#include "base/text.hpp"

namespace zorvan::testing {

namespace {

std::u16string units_of(std::string_view utf8) {
    std::u16string out = base::encode_wide(utf8);
    // encode_wide appends a terminating 0, which is dropped so that keys match names passed
    // without one.
    out.pop_back();  // the terminating 0
    return out;
}

}  // namespace

void FakeEnvironment::set(std::string_view name, std::string_view value) { vars_[units_of(name)] = units_of(value); }

void FakeEnvironment::set_units(std::string_view name, std::u16string value) { vars_[units_of(name)] = std::move(value); }

void FakeEnvironment::unset(std::string_view name) { vars_.erase(units_of(name)); }

std::optional<std::u16string> FakeEnvironment::get_variable(const std::u16string& name) {
    const auto it = vars_.find(name);
    // An unset name gives nullopt; a name set to empty text gives an empty string.
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

bool FakeUserProxySettings::get_ie_proxy_config_for_current_user(win::IeProxyConfig* out) {
    // Counts every call, including failed ones.
    ++calls;
    if (fail) {
        // On failure *out is left unchanged and only the last error is set.
        win::set_last_error(win::kErrorFileNotFound);
        return false;
    }
    *out = config;
    return true;
}

}  // namespace zorvan::testing
