#pragma once
// The registry of the Linux backend. It answers:
// - HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion: ProductName (PRETTY_NAME) and
//   DisplayVersion (VERSION_ID) from os-release;
// - the web view runtime's version, where the program sets it;
// - the keys device lists put in it (a listed device's driver and hardware keys);
// - every key a registered RegistryValueProvider answers, read when asked.
// Every other key and value is not found, as on a Windows machine without them.
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/key_path.hpp"
#include "platform/linux/registry_value_provider.hpp"
#include "platform/linux/registry_values.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// KEY=value lines of os-release, quotes and backslash escapes removed.
std::map<std::string, std::string> parse_os_release(const std::string& text);

class LinuxRegistry final : public Registry {
public:
    // os-release is read under the root: /etc/os-release, else /usr/lib/os-release (the order
    // os-release(5) gives). The providers must outlive the registry.
    explicit LinuxRegistry(const SysRoot& root, std::span<const std::unique_ptr<RegistryValueProvider>> providers = {});

    std::int32_t get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) override;
    std::int32_t open_key(RegKey key, const char16_t* subkey, std::uint32_t options, std::uint32_t sam,
                          RegKey* result) override;
    std::int32_t enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) override;
    std::int32_t close_key(RegKey key) override;

    // Answers the web view runtime's version where Windows keeps the installed runtime's
    // version (the runtime's update client key, value "pv"): here the runtime is the linked
    // WebKitGTK, whose version the program passes in.
    void set_web_view_runtime_version(const std::string& version);

    // Makes the key at path (below HKEY_LOCAL_MACHINE) hold exactly these values; the device
    // lists put a listed device's keys here.
    void set_key_values(std::u16string_view path, RegValues values);

    // Keys opened and not closed yet.
    OpenHandles open_handles() const;

private:
    // The key that key + subkey names: a root key itself or an answered key; a status when it
    // cannot be resolved.
    std::int32_t resolve_key(RegKey key, const char16_t* subkey, KeyId* out) const;
    // The provider answering a key of HKEY_LOCAL_MACHINE and the key's path below its prefix.
    RegistryValueProvider* provider_of(const std::u16string& id, std::u16string* below) const;
    // The values of an answered key; none when the key does not exist.
    std::optional<RegValues> values_of(const KeyId& id) const;

    const SysRoot& root_;
    std::span<const std::unique_ptr<RegistryValueProvider>> providers_;
    // key_path_id of a path under HKEY_LOCAL_MACHINE -> its values
    std::map<std::u16string, RegValues> keys_;
    mutable std::mutex mutex_;
    HandleTable<KeyId> handles_;
};

}  // namespace zorvan::win::linux_backend
