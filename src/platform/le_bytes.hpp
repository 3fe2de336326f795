#pragma once
// Little-endian integers inside byte records (device requests and replies). The caller has
// checked that the bytes are there: at + width must lie within the span.
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvan::win {

template <class T>
T get_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[at + i]);
    return value;
}

template <class T>
void put_le(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint16_t le_u16(std::span<const std::uint8_t> b, std::size_t at) { return get_le<std::uint16_t>(b, at); }
inline std::uint32_t le_u32(std::span<const std::uint8_t> b, std::size_t at) { return get_le<std::uint32_t>(b, at); }
inline std::uint64_t le_u64(std::span<const std::uint8_t> b, std::size_t at) { return get_le<std::uint64_t>(b, at); }

}  // namespace zorvan::win
