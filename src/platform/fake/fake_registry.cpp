#include "platform/fake/fake_registry.hpp"

#include "base/text.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

namespace {

bool is_predefined(RegKey key) { return key >= 0x80000000 && key <= 0x80000006; }

// Joins and tidies a key path: no leading, trailing or doubled backslashes.
std::u16string normalise(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
}

std::u16string join(const std::u16string& base, std::u16string_view sub) {
    if (base.empty()) return normalise(sub);
    if (sub.empty()) return base;
    return normalise(base + u"\\" + std::u16string(sub));
}

// The RRF_RT_* bit that admits a registry type; 0 for types only RRF_RT_ANY admits.
std::uint32_t type_filter_bit(std::uint32_t type) {
    switch (type) {
        case kRegNone: return kRrfRtRegNone;
        case kRegSz: return kRrfRtRegSz;
        case kRegExpandSz: return kRrfRtRegExpandSz;
        case kRegBinary: return kRrfRtRegBinary;
        case kRegDword: return kRrfRtRegDword;
        case kRegMultiSz: return kRrfRtRegMultiSz;
        case kRegQword: return kRrfRtRegQword;
        default: return 0;
    }
}

}  // namespace

FakeRegistry::Node& FakeRegistry::ensure(RegKey root, const std::u16string& path) {
    std::u16string p = normalise(path);
    std::u16string lower = base::ascii_lower(p);
    auto it = keys_.find({root, lower});
    if (it != keys_.end()) return it->second;
    std::u16string parent;
    std::u16string leaf = p;
    if (auto cut = p.rfind(u'\\'); cut != std::u16string::npos) {
        parent = p.substr(0, cut);
        leaf = p.substr(cut + 1);
    }
    if (!p.empty()) ensure(root, parent).subkeys.push_back(leaf);
    return keys_[{root, lower}];
}

void FakeRegistry::add_key(RegKey root, std::string_view path) {
    std::lock_guard lock(mutex_);
    ensure(root, base::to_utf16(path));
}

void FakeRegistry::set_value(RegKey root, std::string_view path, std::string_view name, std::uint32_t type,
                             std::vector<std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    ensure(root, base::to_utf16(path)).values[base::ascii_lower(base::to_utf16(name))] = Value{type, std::move(data)};
}

void FakeRegistry::set_string(RegKey root, std::string_view path, std::string_view name, std::string_view text,
                              std::uint32_t type) {
    set_value(root, path, name, type, wide_bytes_z(base::to_utf16(text)));
}

void FakeRegistry::set_dword(RegKey root, std::string_view path, std::string_view name, std::uint32_t value) {
    std::vector<std::uint8_t> data(4);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    set_value(root, path, name, kRegDword, std::move(data));
}

void FakeRegistry::set_qword(RegKey root, std::string_view path, std::string_view name, std::uint64_t value) {
    std::vector<std::uint8_t> data(8);
    for (int i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    set_value(root, path, name, kRegQword, std::move(data));
}

void FakeRegistry::remove_value(RegKey root, std::string_view path, std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = keys_.find({root, base::ascii_lower(normalise(base::to_utf16(path)))});
    if (it != keys_.end()) it->second.values.erase(base::ascii_lower(base::to_utf16(name)));
}

void FakeRegistry::set_before_get_value(std::function<void(std::size_t)> hook) {
    std::lock_guard lock(mutex_);
    before_get_ = std::move(hook);
}

std::size_t FakeRegistry::get_value_calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t FakeRegistry::open_handle_count() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

std::int32_t FakeRegistry::resolve(RegKey key, const char16_t* subkey, KeyId* out) const {
    KeyId base;
    if (is_predefined(key)) {
        base = {key, u""};
    } else {
        auto it = handles_.find(key);
        if (it == handles_.end()) return static_cast<std::int32_t>(kErrorInvalidHandle);
        base = it->second;
    }
    KeyId id{base.first, base::ascii_lower(join(base.second, subkey ? std::u16string_view(subkey) : u""))};
    if (!id.second.empty() && keys_.find(id) == keys_.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    *out = std::move(id);
    return 0;
}

std::int32_t FakeRegistry::get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                     std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    std::function<void(std::size_t)> hook;
    std::size_t call = 0;
    {
        std::lock_guard lock(mutex_);
        hook = before_get_;
        call = calls_++;
    }
    if (hook) hook(call);

    std::lock_guard lock(mutex_);
    if ((flags & kRrfRtAny) == 0) return static_cast<std::int32_t>(kErrorInvalidParameter);
    if (data != nullptr && data_size == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve(key, subkey, &id); status != 0) return status;
    auto node = keys_.find(id);
    if (node == keys_.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    auto found = node->second.values.find(base::ascii_lower(value ? std::u16string_view(value) : u""));
    if (found == node->second.values.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    const Value& v = found->second;
    if ((flags & kRrfRtAny) != kRrfRtAny && (flags & type_filter_bit(v.type)) == 0) {
        return static_cast<std::int32_t>(kErrorUnsupportedType);
    }
    if (type != nullptr) *type = v.type;
    const auto needed = static_cast<std::uint32_t>(v.data.size());
    if (data_size == nullptr) return 0;
    if (data == nullptr) {
        *data_size = needed;
        return 0;
    }
    if (*data_size < needed) {
        *data_size = needed;
        return static_cast<std::int32_t>(kErrorMoreData);
    }
    std::copy(v.data.begin(), v.data.end(), data);
    *data_size = needed;
    return 0;
}

std::int32_t FakeRegistry::open_key(RegKey key, const char16_t* subkey, std::uint32_t, std::uint32_t,
                                    RegKey* result) {
    std::lock_guard lock(mutex_);
    if (result == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve(key, subkey, &id); status != 0) return status;
    RegKey handle = next_handle_++;
    handles_[handle] = std::move(id);
    *result = handle;
    return 0;
}

std::int32_t FakeRegistry::enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) {
    std::lock_guard lock(mutex_);
    if (name == nullptr || name_len == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve(key, nullptr, &id); status != 0) return status;
    auto node = keys_.find(id);
    if (node == keys_.end() || index >= node->second.subkeys.size()) {
        return static_cast<std::int32_t>(kErrorNoMoreItems);
    }
    const std::u16string& sub = node->second.subkeys[index];
    if (*name_len <= sub.size()) return static_cast<std::int32_t>(kErrorMoreData);  // room for the 0 unit
    std::copy(sub.begin(), sub.end(), name);
    name[sub.size()] = 0;
    *name_len = static_cast<std::uint32_t>(sub.size());
    return 0;
}

std::int32_t FakeRegistry::close_key(RegKey key) {
    std::lock_guard lock(mutex_);
    if (is_predefined(key)) return 0;
    return handles_.erase(key) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

}  // namespace zorvan::win::fake
