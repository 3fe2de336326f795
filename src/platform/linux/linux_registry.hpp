#pragma once
// The registry of the Linux backend: only the operating-system key
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, with ProductName (PRETTY_NAME) and
// DisplayVersion (VERSION_ID) from os-release; every other key and value is not found.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// KEY=value lines of os-release, quotes and backslash escapes removed.
std::map<std::string, std::string> parse_os_release(const std::string& text);

class LinuxRegistry final : public Registry {
public:
    // The first readable file of the list is used (os-release(5) order).
    explicit LinuxRegistry(std::vector<std::string> os_release_paths = {"/etc/os-release", "/usr/lib/os-release"});

    std::int32_t get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) override;
    std::int32_t open_key(RegKey key, const char16_t* subkey, std::uint32_t options, std::uint32_t sam,
                          RegKey* result) override;
    std::int32_t enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) override;
    std::int32_t close_key(RegKey key) override;

private:
    // Whether key + subkey names the operating-system key; a status when it cannot be resolved.
    std::int32_t is_os_key(RegKey key, const char16_t* subkey, bool* yes) const;

    std::map<std::u16string, std::vector<std::uint8_t>> values_;  // lower-case name -> REG_SZ bytes
    mutable std::mutex mutex_;
    std::map<RegKey, bool> handles_;  // handle -> names the operating-system key
    RegKey next_ = 0x1000;
};

}  // namespace zorvan::win::linux_backend
