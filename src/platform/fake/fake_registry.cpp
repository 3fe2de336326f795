/*
 * Keeps keys in a map keyed by root and path id, each node holding its subkey names and its values
 * by lower-case name. Scripting calls create missing keys on the way through ensure. The Registry
 * calls resolve a handle and subkey through the handle table, then answer through shared reply
 * helpers. get_value logs each call and runs the test hook with the lock released before it
 * answers.
 */
#include "platform/fake/fake_registry.hpp"

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/key_path.hpp"
#include "platform/registry_reply.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

namespace {
// Value names match regardless of ASCII case because values are keyed by their lower-case form.
std::u16string value_id(std::u16string_view name) { return base::ascii_lower(name); }
// A null name is read as the empty name.
std::u16string_view or_empty(const char16_t* text) { return text ? std::u16string_view(text) : u""; }
}  // namespace

// A new key first ensures its parent and adds its own name to the parent's subkeys, recursing up
// to the root's empty path; an existing key returns early so no name is listed twice. Example:
// ensure(root, "A\\B") on an empty map creates "", which lists "A", and "A", which lists "B".
FakeRegistry::Node& FakeRegistry::ensure(RegKey root, std::u16string_view path) {
    const std::u16string p = normalise_key_path(path);
    const KeyId id{root, key_path_id(p)};
    if (auto it = keys_.find(id); it != keys_.end()) return it->second;
    if (!p.empty()) {
        const auto [parent, leaf] = split_key_path(p);
        ensure(root, parent).subkeys.emplace_back(leaf);
    }
    // operator[] creates the node for a key not seen before.
    return keys_[id];
}

void FakeRegistry::add_key(RegKey root, std::string_view path) {
    std::lock_guard lock(mutex_);
    ensure(root, base::to_utf16(path));
}

void FakeRegistry::set_value(RegKey root, std::string_view path, std::string_view name, std::uint32_t type,
                             std::vector<std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    // The key is created if missing, and a value with the same lower-case name is replaced.
    ensure(root, base::to_utf16(path)).values[value_id(base::to_utf16(name))] = Value{type, std::move(data)};
}

void FakeRegistry::set_string(RegKey root, std::string_view path, std::string_view name, std::string_view text,
                              std::uint32_t type) {
    set_value(root, path, name, type, wide_bytes_z(base::to_utf16(text)));
}

void FakeRegistry::set_dword(RegKey root, std::string_view path, std::string_view name, std::uint32_t value) {
    std::vector<std::uint8_t> data(4);
    // Bytes are stored little-endian: 0x12345678 becomes 78 56 34 12.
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
    auto it = keys_.find({root, key_path_id(base::to_utf16(path))});
    // A missing key or value is left alone and nothing reports it.
    if (it != keys_.end()) it->second.values.erase(value_id(base::to_utf16(name)));
}

void FakeRegistry::set_before_get_value(std::function<void(std::size_t)> hook) {
    std::lock_guard lock(mutex_);
    before_get_ = std::move(hook);
}

std::vector<GetValueCall> FakeRegistry::get_value_log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

OpenHandles FakeRegistry::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

std::int32_t FakeRegistry::resolve(RegKey key, const char16_t* subkey, KeyId* out) const {
    return find_key(
        handles_, key, subkey, [this](const KeyId& id) { return keys_.count(id) != 0; }, out);
}

std::int32_t FakeRegistry::get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                     std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    // The hook and the call number are read under the lock, but the hook runs after the lock is
    // released, so it can call the scripting methods, which take the same mutex, without deadlock.
    std::function<void(std::size_t)> hook;
    std::size_t call = 0;
    {
        std::lock_guard lock(mutex_);
        hook = before_get_;
        call = log_.size();
        // The call is logged before any check, so calls that fail afterwards also appear in the
        // log.
        log_.push_back({key, wide_from(subkey), std::u16string(or_empty(value)), flags, data == nullptr,
                        data_size ? *data_size : 0});
    }
    if (hook) hook(call);

    std::lock_guard lock(mutex_);
    // Arguments are checked before the key lookup, so a bad flag or buffer combination reports its
    // own status even when the key is missing.
    if (auto status = check_get_value_arguments(flags, data, data_size); status != 0) return status;
    KeyId id;
    if (auto status = resolve(key, subkey, &id); status != 0) return status;
    auto node = keys_.find(id);
    // A key that resolves but has no node, or a value that is not there, answers file not found.
    if (node == keys_.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    auto found = node->second.values.find(value_id(or_empty(value)));
    if (found == node->second.values.end()) return static_cast<std::int32_t>(kErrorFileNotFound);
    return answer_get_value(flags, found->second.type, found->second.data, type, data, data_size);
}

// Options and access mask are ignored; each successful open hands out a new counted handle that
// close_key must release.
std::int32_t FakeRegistry::open_key(RegKey key, const char16_t* subkey, std::uint32_t, std::uint32_t, RegKey* result) {
    std::lock_guard lock(mutex_);
    if (result == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    if (auto status = resolve(key, subkey, &id); status != 0) return status;
    *result = handles_.open(HandleKind::RegistryKey, std::move(id));
    return 0;
}

std::int32_t FakeRegistry::enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) {
    std::lock_guard lock(mutex_);
    if (name == nullptr || name_len == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    KeyId id;
    // A null subkey resolves the handle's own key, whose subkeys are then listed.
    if (auto status = resolve(key, nullptr, &id); status != 0) return status;
    auto node = keys_.find(id);
    // An index past the end answers no more items, so a caller counting up from 0 stops after the
    // last subkey, in creation order.
    if (node == keys_.end() || index >= node->second.subkeys.size()) {
        return static_cast<std::int32_t>(kErrorNoMoreItems);
    }
    return reply_name(node->second.subkeys[index], name, name_len);
}

std::int32_t FakeRegistry::close_key(RegKey key) {
    std::lock_guard lock(mutex_);
    // Predefined root keys are not in the handle table, so closing one succeeds and changes
    // nothing; any other handle not open as a registry key, including one closed already, answers
    // invalid handle.
    if (is_predefined_key(key)) return 0;
    return handles_.close(key, HandleKind::RegistryKey) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

}  // namespace zorvan::win::fake
