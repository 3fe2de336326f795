#pragma once
// Registry values as the Linux backend answers them: a registry type and the value's bytes as
// Windows stores them, kept by lower-case name (value names compare without regard to case).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

struct RegValue {
    std::uint32_t type = kRegSz;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// Value name, ASCII letters lower-cased -> value.
using RegValues = std::map<std::u16string, RegValue>;

// The images Windows keeps: REG_SZ with its 0 unit, REG_MULTI_SZ with each text's 0 unit and a
// final one, REG_DWORD and REG_QWORD little-endian, REG_BINARY as given.
RegValue reg_sz(std::string_view utf8);
RegValue reg_multi_sz(const std::vector<std::string>& utf8);
RegValue reg_dword(std::uint32_t value);
RegValue reg_qword(std::uint64_t value);
RegValue reg_binary(std::vector<std::uint8_t> bytes);

// Adds or replaces a value under its lower-case name.
void put_value(RegValues& values, std::u16string_view name, RegValue value);

}  // namespace zorvan::win::linux_backend
