#pragma once
// A part of the registry the Linux backend answers from the machine: one key below
// HKEY_LOCAL_MACHINE and every key below it, with their values read under the root when they
// are asked for (the processor's description, a monitor's EDID, a display driver's key).
// Providers are listed in linux_providers.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/registry_values.hpp"
#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

class RegistryValueProvider {
public:
    virtual ~RegistryValueProvider() = default;

    // The key it answers for, below HKEY_LOCAL_MACHINE, in any letter case
    // ("HARDWARE\\DESCRIPTION\\System\\CentralProcessor").
    virtual std::u16string prefix() const = 0;

    // The values of the key that `below` names under the prefix: lower case, names separated by
    // single backslashes, "" for the prefix key itself ("0" for ...\CentralProcessor\0). None
    // when there is no such key (a key without values is an empty map).
    virtual std::optional<RegValues> key(const SysRoot& root, std::u16string_view below) = 0;

    // The names of that key's subkeys, in the order RegEnumKeyExW gives them.
    virtual std::vector<std::u16string> subkeys(const SysRoot& root, std::u16string_view below) {
        (void)root;
        (void)below;
        return {};
    }
};

}  // namespace zorvan::win::linux_backend
