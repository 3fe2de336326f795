/*
 * Builds RegValue records holding the byte images Windows stores, and files them in a RegValues
 * map under lower-cased names.
 */
#include "platform/linux/registry_values.hpp"

#include "base/text.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::linux_backend {

namespace {
// Writes the low size bytes of value, least significant first: 0x1234 with size 4 gives 34 12 00
// 00, and bytes above size are dropped.
std::vector<std::uint8_t> little_endian(std::uint64_t value, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}
}  // namespace

RegValue reg_sz(std::string_view utf8) { return {kRegSz, wide_bytes_z(base::to_utf16(utf8))}; }

RegValue reg_multi_sz(const std::vector<std::string>& utf8) { return {kRegMultiSz, multi_sz_bytes(utf8)}; }

RegValue reg_dword(std::uint32_t value) { return {kRegDword, little_endian(value, 4)}; }

RegValue reg_qword(std::uint64_t value) { return {kRegQword, little_endian(value, 8)}; }

RegValue reg_binary(std::vector<std::uint8_t> bytes) { return {kRegBinary, std::move(bytes)}; }

void put_value(RegValues& values, std::u16string_view name, RegValue value) {
    // Lower-casing means "Identifier" and "IDENTIFIER" share one entry; the later put replaces the
    // earlier.
    values[base::ascii_lower(name)] = std::move(value);
}

}  // namespace zorvan::win::linux_backend
