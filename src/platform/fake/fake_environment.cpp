/*
 * Keeps environment variables in one map under one mutex, with names folded to ASCII lower case
 * unless case_sensitive_names is set. Every set, unset and lookup goes through key().
 */
#include "platform/fake/fake_environment.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.hpp"

namespace zorvan::win::fake {

std::u16string FakeEnvironment::key(std::u16string_view name) const {
    // The fold is applied at each call. A name stored as "path" while folding is not found as
    // "Path" after the flag is turned on.
    return case_sensitive_names ? std::u16string(name) : base::ascii_lower(name);
}

void FakeEnvironment::set(std::string_view name, std::string_view value) { set_units(name, base::to_utf16(value)); }

void FakeEnvironment::set_units(std::string_view name, std::u16string value) {
    std::lock_guard lock(mutex_);
    vars_[key(base::to_utf16(name))] = std::move(value);
}

void FakeEnvironment::unset(std::string_view name) {
    std::lock_guard lock(mutex_);
    vars_.erase(key(base::to_utf16(name)));
}

std::optional<std::u16string> FakeEnvironment::get_variable(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto it = vars_.find(key(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

}  // namespace zorvan::win::fake
