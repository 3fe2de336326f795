/*
 * Reads one registry value in two calls: a size probe, then a read into a buffer two bytes larger.
 * The bytes become text, a 32- or 64-bit number, or raw bytes, according to the stored type.
 * read_registry_text keeps only the text kind.
 */
#include "scanner/windows/registry_value.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zorvan::scanner {

namespace {

// Assembles a little-endian number from the first count bytes; callers check that count is within
// the returned length.
std::uint64_t read_le(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return v;
}

}  // namespace

std::optional<RegistryValue> read_registry_value(win::Registry& registry, win::RegKey root, std::string_view subkey,
                                                 std::string_view name) {
    const std::u16string wide_subkey = base::encode_wide(subkey);
    const std::u16string wide_name = base::encode_wide(name);
    const char16_t* subkey_ptr = subkey.empty() ? nullptr : wide_subkey.c_str();

    // Probe for the size, then read into a buffer two bytes larger and zero-filled: the spare
    // bytes end a string that was stored without its terminator.
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (registry.get_value(root, subkey_ptr, wide_name.c_str(), win::kRrfRtAny, &type, nullptr, &size) != 0 ||
        size == 0) {
        return std::nullopt;
    }
    // The sum is widened to 64 bits so adding the spare bytes cannot wrap a 32-bit size.
    const std::uint64_t capacity = static_cast<std::uint64_t>(size) + 2;
    std::vector<std::uint8_t> buffer(capacity, 0);
    // Passing the probed size means a value that grew since the probe fails the second call
    // instead of spilling into the spare bytes.
    std::uint32_t returned = size;  // the probed size, not the spare bytes
    if (registry.get_value(root, subkey_ptr, wide_name.c_str(), win::kRrfRtAny, &type, buffer.data(), &returned) != 0) {
        return std::nullopt;
    }
    // The min keeps the slice inside the buffer even if the returned count exceeds its capacity.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, returned));

    switch (type) {
        case win::kRegSz:
        case win::kRegExpandSz: {
            // Only the returned bytes are decoded as UTF-16LE.
            const std::u16string units = base::utf16le_units(std::span(buffer).first(n));
            return RegistryValue{RegistryValue::Text{base::from_utf16(units)}};
        }
        case win::kRegDword:
            // A DWORD reply shorter than 4 bytes is refused rather than padded from the
            // zero-filled spare bytes.
            if (n < 4) return std::nullopt;
            return RegistryValue{RegistryValue::Dword{static_cast<std::uint32_t>(read_le(buffer, 4))}};
        case win::kRegQword:
            if (n < 8) return std::nullopt;
            return RegistryValue{RegistryValue::Qword{read_le(buffer, 8)}};
        // Every other type keeps its returned bytes, with the buffer cut to n.
        default: buffer.resize(n); return RegistryValue{RegistryValue::Bytes{std::move(buffer)}};
    }
}

std::optional<std::string> read_registry_text(win::Registry& registry, win::RegKey root, std::string_view subkey,
                                              std::string_view name) {
    auto value = read_registry_value(registry, root, subkey, name);
    if (!value) return std::nullopt;
    // The text is moved out of the local value, which is discarded afterwards.
    if (auto* text = std::get_if<RegistryValue::Text>(&value->value)) return std::move(text->text);
    return std::nullopt;
}

}  // namespace zorvan::scanner
