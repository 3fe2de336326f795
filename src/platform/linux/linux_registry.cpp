/*
 * Answers registry reads for HKEY_LOCAL_MACHINE from two sources. The first is a map of fixed
 * keys, filled from os-release at construction and later by setters. The second is the registered
 * providers, which own path prefixes and read the root on each request. Each public call takes the
 * mutex, so resolve_key, values_of and provider_of run under it and do not lock themselves. Opened
 * keys live in the handle table as KeyIds, so later calls through a handle resolve the same key.
 */
#include "platform/linux/linux_registry.hpp"

#include <sstream>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/key_path.hpp"
#include "platform/registry_reply.hpp"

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
        // Blank lines, comment lines and lines without '=' are skipped; a later duplicate key
        // overwrites an earlier one.
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string raw = line.substr(eq + 1);
        std::string value;
        // Inside double quotes a backslash keeps the next character, so "A \"B\"" gives A "B".
        // Single quotes take everything literally. Anything after the closing quote is dropped,
        // while an unquoted value is kept exactly as written.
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

LinuxRegistry::LinuxRegistry(const SysRoot& root, std::span<const std::unique_ptr<RegistryValueProvider>> providers)
    : root_(root), providers_(providers) {
    // Only the first readable file is used: the loop breaks even if that file lacks both fields.
    for (const auto* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto text = root.read_text(path);
        if (!text) continue;
        auto fields = parse_os_release(*text);
        if (auto it = fields.find("PRETTY_NAME"); it != fields.end()) {
            // Key and value names are stored lowercase because lookups lowercase the requested
            // value name.
            put_value(keys_[kOsKey], u"productname", reg_sz(it->second));
        }
        if (auto it = fields.find("VERSION_ID"); it != fields.end()) {
            put_value(keys_[kOsKey], u"displayversion", reg_sz(it->second));
        }
        break;
    }
}

void LinuxRegistry::set_web_view_runtime_version(const std::string& version) {
    std::lock_guard lock(mutex_);
    put_value(keys_[kWebViewKey], u"pv", reg_sz(version));
}

void LinuxRegistry::set_key_values(std::u16string_view path, RegValues values) {
    std::lock_guard lock(mutex_);
    // Replaces all earlier values of that key rather than merging with them.
    keys_[key_path_id(path)] = std::move(values);
}

OpenHandles LinuxRegistry::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

RegistryValueProvider* LinuxRegistry::provider_of(const std::u16string& id, std::u16string* below) const {
    for (const auto& provider : providers_) {
        const std::u16string prefix = key_path_id(provider->prefix());
        if (id == prefix) {
            below->clear();
            return provider.get();
        }
        // The backslash check keeps prefix a\b from claiming a\bc, while a\b\c gives the path c
        // below it. The first provider in list order that matches wins.
        if (id.size() > prefix.size() && id.starts_with(prefix) && id[prefix.size()] == u'\\') {
            *below = id.substr(prefix.size() + 1);
            return provider.get();
        }
    }
    return nullptr;
}

std::optional<RegValues> LinuxRegistry::values_of(const KeyId& id) const {
    // Below the roots only keys of HKEY_LOCAL_MACHINE are answered.
    if (id.first != kHkeyLocalMachine) return std::nullopt;
    // A key set in the map hides any provider answering the same path.
    if (auto it = keys_.find(id.second); it != keys_.end()) return it->second;
    std::u16string below;
    if (auto* provider = provider_of(id.second, &below)) return provider->key(root_, below);
    return std::nullopt;
}

std::int32_t LinuxRegistry::resolve_key(RegKey key, const char16_t* subkey, KeyId* out) const {
    const auto exists = [this](const KeyId& id) { return values_of(id).has_value(); };
    return find_key(handles_, key, subkey, exists, out);
}

std::int32_t LinuxRegistry::get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                      std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    std::lock_guard lock(mutex_);
    // The checks run in a fixed order, so bad arguments are reported before a missing key is. A
    // null value name looks up the key's default value.
    if (auto status = check_get_value_arguments(flags, data, data_size); status != 0) return status;
    KeyId id;
    if (auto status = resolve_key(key, subkey, &id); status != 0) return status;
    const auto values = values_of(id);
    if (!values) return static_cast<std::int32_t>(kErrorFileNotFound);
    auto it = values->find(base::ascii_lower(value ? std::u16string_view(value) : u""));
    if (it == values->end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    return answer_get_value(flags, it->second.type, it->second.data, type, data, data_size);
}

std::int32_t LinuxRegistry::open_key(RegKey key, const char16_t* subkey, std::uint32_t, std::uint32_t, RegKey* result) {
    std::lock_guard lock(mutex_);
    if (result == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve_key(key, subkey, &id); status != 0) return status;
    *result = handles_.open(HandleKind::RegistryKey, std::move(id));
    return 0;
}

std::int32_t LinuxRegistry::enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) {
    std::lock_guard lock(mutex_);
    KeyId id;
    if (auto status = resolve_key(key, nullptr, &id); status != 0) return status;
    // Only providers answer keys with subkeys.
    std::u16string below;
    // Keys held only in the map never list subkeys. The provider's names are fetched again on each
    // call, so an index walks whatever the list is at that moment.
    RegistryValueProvider* provider = id.first == kHkeyLocalMachine ? provider_of(id.second, &below) : nullptr;
    if (provider == nullptr) return static_cast<std::int32_t>(kErrorNoMoreItems);
    const auto names = provider->subkeys(root_, below);
    if (index >= names.size()) return static_cast<std::int32_t>(kErrorNoMoreItems);
    return reply_name(names[index], name, name_len);
}

std::int32_t LinuxRegistry::close_key(RegKey key) {
    std::lock_guard lock(mutex_);
    // Predefined root keys are not in the table, so closing them always succeeds. An unknown
    // handle, or one of another kind, gives kErrorInvalidHandle.
    if (is_predefined_key(key)) return 0;
    return handles_.close(key, HandleKind::RegistryKey) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

}  // namespace zorvan::win::linux_backend
