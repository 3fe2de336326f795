/*
 * Normalises, joins, lower-cases and splits backslash-separated key paths; find_key turns an open
 * key plus subkey into a KeyId of root and lower-cased path.
 */
#include "platform/key_path.hpp"

#include "base/text.hpp"

namespace zorvan::win {

bool is_predefined_key(RegKey key) { return key >= 0x80000000 && key <= 0x80000006; }

std::u16string normalise_key_path(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (const char16_t c : path) {
        if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
}

std::u16string join_key_path(std::u16string_view parent, std::u16string_view child) {
    std::u16string joined(parent);
    // The separator is always added; an empty parent or child leaves a stray backslash that
    // normalising drops, so joining "" and "Run" gives "Run".
    joined += u'\\';
    joined += child;
    return normalise_key_path(joined);
}

std::u16string key_path_id(std::u16string_view path) { return base::ascii_lower(normalise_key_path(path)); }

std::pair<std::u16string_view, std::u16string_view> split_key_path(std::u16string_view normalised) {
    const auto cut = normalised.rfind(u'\\');
    if (cut == std::u16string_view::npos) return {std::u16string_view(), normalised};
    return {normalised.substr(0, cut), normalised.substr(cut + 1)};
}

std::int32_t find_key(const HandleTable<KeyId>& handles, RegKey key, const char16_t* subkey,
                      const std::function<bool(const KeyId&)>& exists, KeyId* out) {
    KeyId from{key, u""};
    // A predefined root starts from its empty path; any other key must be an open registry key
    // handle, whose KeyId supplies root and path.
    if (!is_predefined_key(key)) {
        const KeyId* opened = handles.find(key, HandleKind::RegistryKey);
        if (opened == nullptr) return static_cast<std::int32_t>(kErrorInvalidHandle);
        from = *opened;
    }
    const std::u16string_view sub = subkey != nullptr ? std::u16string_view(subkey) : u"";
    KeyId id{from.first, key_path_id(join_key_path(from.second, sub))};
    // An empty path names the root itself, which exists without asking exists; out is written only
    // on success.
    if (!id.second.empty() && !exists(id)) return static_cast<std::int32_t>(kErrorFileNotFound);
    *out = std::move(id);
    return 0;
}

}  // namespace zorvan::win
