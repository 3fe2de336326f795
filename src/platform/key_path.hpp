#pragma once
// Registry key paths as the registry reads them: names separated by backslashes, where empty
// names (a leading, trailing or doubled backslash) count for nothing, and two paths that differ
// only in the case of ASCII letters name the same key.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

// HKEY_CLASSES_ROOT to HKEY_CURRENT_USER_LOCAL_SETTINGS: always open, closing one is a no-op.
bool is_predefined_key(RegKey key);

// The path without empty names, letter case kept ("\\SOFTWARE\\\\Vendor\\" -> "SOFTWARE\\Vendor").
std::u16string normalise_key_path(std::u16string_view path);

// parent, a backslash and child, normalised; either may be empty.
std::u16string join_key_path(std::u16string_view parent, std::u16string_view child);

// The form paths are compared and looked up in: normalised, ASCII letters lower-cased.
std::u16string key_path_id(std::u16string_view path);

// A normalised path cut before its last name: {"SOFTWARE", "Vendor"}; {"", name} at the top.
std::pair<std::u16string_view, std::u16string_view> split_key_path(std::u16string_view normalised);

// A key as its root and the key_path_id of its path below that root.
using KeyId = std::pair<RegKey, std::u16string>;

// The key an open key and a subkey name together (a null subkey names the open key itself), as
// the registry calls find it: the open key is a predefined root or a registry key handle of the
// table (else the status ERROR_INVALID_HANDLE), and the key must exist (else
// ERROR_FILE_NOT_FOUND). A root always exists; exists answers for the keys below one.
std::int32_t find_key(const HandleTable<KeyId>& handles, RegKey key, const char16_t* subkey,
                      const std::function<bool(const KeyId&)>& exists, KeyId* out);

}  // namespace zorvan::win
