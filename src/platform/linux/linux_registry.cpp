#include "platform/linux/linux_registry.hpp"

#include <sstream>

#include "base/text.hpp"
#include "platform/key_path.hpp"
#include "platform/registry_reply.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {
const std::u16string kOsKey = u"software\\microsoft\\windows nt\\currentversion";
const std::u16string kWebViewKey =
    u"software\\wow6432node\\microsoft\\edgeupdate\\clients\\{f3017226-fe2a-4295-8bdf-00c3a9a7e4c5}";
}  // namespace

std::map<std::string, std::string> parse_os_release(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string raw = line.substr(eq + 1);
        std::string value;
        if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
            const char q = raw[0];
            for (std::size_t i = 1; i < raw.size() && raw[i] != q; ++i) {
                if (q == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value.push_back(raw[i]);
            }
        } else {
            value = raw;
        }
        out[key] = value;
    }
    return out;
}

LinuxRegistry::LinuxRegistry(const SysRoot& root) {
    for (const auto* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto text = root.read_text(path);
        if (!text) continue;
        auto fields = parse_os_release(*text);
        if (auto it = fields.find("PRETTY_NAME"); it != fields.end()) {
            keys_[kOsKey][u"productname"] = wide_bytes_z(base::to_utf16(it->second));
        }
        if (auto it = fields.find("VERSION_ID"); it != fields.end()) {
            keys_[kOsKey][u"displayversion"] = wide_bytes_z(base::to_utf16(it->second));
        }
        break;
    }
}

void LinuxRegistry::set_web_view_runtime_version(const std::string& version) {
    std::lock_guard lock(mutex_);
    keys_[kWebViewKey][u"pv"] = wide_bytes_z(base::to_utf16(version));
}

OpenHandles LinuxRegistry::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

std::int32_t LinuxRegistry::resolve_key(RegKey key, const char16_t* subkey, KeyId* out) const {
    // Below the roots only the answered keys of HKEY_LOCAL_MACHINE exist.
    const auto exists = [this](const KeyId& id) { return id.first == kHkeyLocalMachine && keys_.count(id.second); };
    return find_key(handles_, key, subkey, exists, out);
}

std::int32_t LinuxRegistry::get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                      std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    std::lock_guard lock(mutex_);
    if (auto status = check_get_value_arguments(flags, data, data_size); status != 0) return status;
    KeyId id;
    if (auto status = resolve_key(key, subkey, &id); status != 0) return status;
    const auto values = id.first == kHkeyLocalMachine ? keys_.find(id.second) : keys_.end();
    if (values == keys_.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    auto it = values->second.find(base::ascii_lower(value ? std::u16string_view(value) : u""));
    if (it == values->second.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    return answer_get_value(flags, kRegSz, it->second, type, data, data_size);
}

std::int32_t LinuxRegistry::open_key(RegKey key, const char16_t* subkey, std::uint32_t, std::uint32_t,
                                     RegKey* result) {
    std::lock_guard lock(mutex_);
    if (result == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve_key(key, subkey, &id); status != 0) return status;
    *result = handles_.open(HandleKind::RegistryKey, std::move(id));
    return 0;
}

std::int32_t LinuxRegistry::enum_key(RegKey key, std::uint32_t, char16_t*, std::uint32_t*) {
    std::lock_guard lock(mutex_);
    KeyId id;
    if (auto status = resolve_key(key, nullptr, &id); status != 0) return status;
    return static_cast<std::int32_t>(kErrorNoMoreItems);  // no subkeys are answered
}

std::int32_t LinuxRegistry::close_key(RegKey key) {
    std::lock_guard lock(mutex_);
    if (is_predefined_key(key)) return 0;
    return handles_.close(key, HandleKind::RegistryKey) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

}  // namespace zorvan::win::linux_backend
