/*
 * Opens the process token for querying, asks for its elevation class once, closes the token, and
 * reads the 4-byte reply as a little-endian word.
 */
#include "scanner/windows/elevation.hpp"

#include <array>

namespace zorvan::scanner {

bool is_process_elevated(win::ProcessToken& token) {
    win::Handle handle = 0;
    if (!token.open_process_token(win::kTokenQuery, &handle)) return false;
    // TOKEN_ELEVATION is one 32-bit field.
    std::array<std::uint8_t, 4> buffer{};
    std::uint32_t returned = 0;
    const bool queried = token.get_token_information(handle, win::kTokenElevationClass, buffer, &returned);
    token.close_token(handle);
    if (!queried) return false;
    // The top byte is widened before the shift by 24, so that shift happens on an unsigned 32-bit
    // value.
    const std::uint32_t elevation =
        buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<std::uint32_t>(buffer[3]) << 24);
    return elevation != 0;
}

}  // namespace zorvan::scanner
