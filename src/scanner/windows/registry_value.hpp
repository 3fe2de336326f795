#pragma once
// Reading one registry value of any type.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::scanner {

struct RegistryValue {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Dword {
        std::uint32_t value = 0;
        bool operator==(const Dword&) const = default;
    };
    struct Qword {
        std::uint64_t value = 0;
        bool operator==(const Qword&) const = default;
    };
    struct Bytes {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Bytes&) const = default;
    };
    std::variant<Text, Dword, Qword, Bytes> value;

    bool operator==(const RegistryValue&) const = default;
    // The text of a REG_SZ / REG_EXPAND_SZ value, none for any other kind.
    const std::string* text() const {
        const auto* t = std::get_if<Text>(&value);
        return t ? &t->text : nullptr;
    }
};

// Reads root\subkey\name (an empty subkey reads directly under root). Every failure, a missing
// value, a value of length 0, a value that changed size between the probe and the read, a number
// too short for its type, gives none.
std::optional<RegistryValue> read_registry_value(win::Registry& registry, win::RegKey root, std::string_view subkey,
                                                 std::string_view name);

// The text of a value when it is a REG_SZ or REG_EXPAND_SZ; any other kind counts as absent.
std::optional<std::string> read_registry_text(win::Registry& registry, win::RegKey root, std::string_view subkey,
                                              std::string_view name);

}  // namespace zorvan::scanner
