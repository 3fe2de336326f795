/*
 * Builds the helper pipe's name from the process id and a SipHash-1-3 tag of that id under the
 * exchange's key.
 */
#include "scanner/admin/pipe_name.hpp"

#include <array>
#include <cstdio>

namespace zorvan::scanner {

std::string helper_pipe_name(std::uint32_t process_id, const base::SipKey& key) {
    const std::array<std::uint8_t, 4> id{
        static_cast<std::uint8_t>(process_id), static_cast<std::uint8_t>(process_id >> 8),
        static_cast<std::uint8_t>(process_id >> 16), static_cast<std::uint8_t>(process_id >> 24)};
    // Sixteen hex digits plus the terminator; the zero padding keeps the tag exactly 16 characters
    // long.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(base::siphash13(key, id)));
    return std::string(kHelperPipePrefix) + std::to_string(process_id) + "-" + tag;
}

}  // namespace zorvan::scanner
