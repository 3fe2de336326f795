#include "platform/linux/linux_registry.hpp"

#include <fstream>
#include <sstream>

#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {
const std::u16string kOsKey = u"software\\microsoft\\windows nt\\currentversion";

std::u16string tidy(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == u'\\') out.pop_back();
    return ascii_lower(out);
}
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

LinuxRegistry::LinuxRegistry(std::vector<std::string> os_release_paths) {
    for (const auto& path : os_release_paths) {
        std::ifstream in(path);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        auto fields = parse_os_release(ss.str());
        if (auto it = fields.find("PRETTY_NAME"); it != fields.end()) {
            values_[u"productname"] = wide_bytes_z(to_wide(it->second));
        }
        if (auto it = fields.find("VERSION_ID"); it != fields.end()) {
            values_[u"displayversion"] = wide_bytes_z(to_wide(it->second));
        }
        break;
    }
}

std::int32_t LinuxRegistry::is_os_key(RegKey key, const char16_t* subkey, bool* yes) const {
    const std::u16string sub = tidy(subkey ? std::u16string_view(subkey) : u"");
    if (key == kHkeyLocalMachine) {
        *yes = sub == kOsKey;
    } else if (key >= 0x80000000 && key <= 0x80000006) {
        *yes = false;
    } else {
        auto it = handles_.find(key);
        if (it == handles_.end()) return static_cast<std::int32_t>(kErrorInvalidHandle);
        *yes = it->second && sub.empty();
    }
    // The root keys themselves exist; nothing below them but the operating-system key does.
    if (!*yes && !(sub.empty() && (key >= 0x80000000 && key <= 0x80000006))) {
        return static_cast<std::int32_t>(kErrorFileNotFound);
    }
    return 0;
}

std::int32_t LinuxRegistry::get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                      std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    std::lock_guard lock(mutex_);
    if ((flags & kRrfRtAny) == 0 || (data != nullptr && data_size == nullptr)) {
        return static_cast<std::int32_t>(kErrorInvalidParameter);
    }
    bool os = false;
    if (auto status = is_os_key(key, subkey, &os); status != 0) return status;
    if (!os) return static_cast<std::int32_t>(kErrorFileNotFound);
    auto it = values_.find(ascii_lower(value ? std::u16string_view(value) : u""));
    if (it == values_.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    if ((flags & kRrfRtAny) != kRrfRtAny && (flags & kRrfRtRegSz) == 0) {
        return static_cast<std::int32_t>(kErrorUnsupportedType);
    }
    if (type) *type = kRegSz;
    if (data_size == nullptr) return 0;
    const auto needed = static_cast<std::uint32_t>(it->second.size());
    if (data == nullptr) {
        *data_size = needed;
        return 0;
    }
    if (*data_size < needed) {
        *data_size = needed;
        return static_cast<std::int32_t>(kErrorMoreData);
    }
    std::copy(it->second.begin(), it->second.end(), data);
    *data_size = needed;
    return 0;
}

std::int32_t LinuxRegistry::open_key(RegKey key, const char16_t* subkey, std::uint32_t, std::uint32_t,
                                     RegKey* result) {
    std::lock_guard lock(mutex_);
    if (result == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    bool os = false;
    if (auto status = is_os_key(key, subkey, &os); status != 0) return status;
    *result = next_++;
    handles_[*result] = os;
    return 0;
}

std::int32_t LinuxRegistry::enum_key(RegKey key, std::uint32_t, char16_t*, std::uint32_t*) {
    std::lock_guard lock(mutex_);
    bool os = false;
    if (auto status = is_os_key(key, nullptr, &os); status != 0) return status;
    return static_cast<std::int32_t>(kErrorNoMoreItems);  // no subkeys are answered
}

std::int32_t LinuxRegistry::close_key(RegKey key) {
    std::lock_guard lock(mutex_);
    if (key >= 0x80000000 && key <= 0x80000006) return 0;
    return handles_.erase(key) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

}  // namespace zorvan::win::linux_backend
