#pragma once
// An in-memory registry that answers like RegGetValueW and its neighbours: size probes,
// ERROR_MORE_DATA for a small buffer, values kept as raw bytes with their type, case-insensitive
// key and value names, keys opened, enumerated and closed through handles that are counted.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/key_path.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

// One RegGetValueW call as the registry received it.
struct GetValueCall {
    RegKey key = 0;
    std::optional<std::u16string> subkey;  // none for a null subkey
    std::u16string value;
    std::uint32_t flags = 0;
    bool data_null = false;     // a size probe
    std::uint32_t size_in = 0;  // *data_size on entry (0 without data_size)
};

class FakeRegistry final : public Registry {
public:
    // Scripting. Paths are UTF-8 with backslashes ("SOFTWARE\\Vendor\\Key"); missing keys on the
    // way are created. Every value replaces one of the same name.
    void add_key(RegKey root, std::string_view path);
    void set_value(RegKey root, std::string_view path, std::string_view name, std::uint32_t type,
                   std::vector<std::uint8_t> data);
    // REG_SZ (or REG_EXPAND_SZ) with its terminating 0 unit, as Windows stores texts.
    void set_string(RegKey root, std::string_view path, std::string_view name, std::string_view text,
                    std::uint32_t type = kRegSz);
    void set_dword(RegKey root, std::string_view path, std::string_view name, std::uint32_t value);
    void set_qword(RegKey root, std::string_view path, std::string_view name, std::uint64_t value);
    void remove_value(RegKey root, std::string_view path, std::string_view name);
    // Runs at the start of every get_value call with its number (0, 1, ...): a test changes a
    // value there to mimic one that changed between a probe and the read.
    void set_before_get_value(std::function<void(std::size_t call)> hook);

    // Every get_value call in order.
    std::vector<GetValueCall> get_value_log() const;
    // Keys opened with open_key (or for a device) and not closed yet.
    OpenHandles open_handles() const;

    // Registry
    std::int32_t get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) override;
    std::int32_t open_key(RegKey key, const char16_t* subkey, std::uint32_t options, std::uint32_t sam,
                          RegKey* result) override;
    std::int32_t enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) override;
    std::int32_t close_key(RegKey key) override;

private:
    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };
    struct Node {
        std::vector<std::u16string> subkeys;     // names as given, in creation order
        std::map<std::u16string, Value> values;  // by lower-case name
    };
    Node& ensure(RegKey root, std::u16string_view path);
    // The key a handle and subkey name, or the Windows status when there is none.
    std::int32_t resolve(RegKey key, const char16_t* subkey, KeyId* out) const;

    mutable std::mutex mutex_;
    std::map<KeyId, Node> keys_;
    HandleTable<KeyId> handles_;
    std::vector<GetValueCall> log_;
    std::function<void(std::size_t)> before_get_;
};

}  // namespace zorvan::win::fake
