#pragma once
// The name of the drive-health helper's pipe: one per exchange, made from the application's
// process id and a tag nobody without the key can predict, so another process can neither
// guess it ahead nor take it over.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/siphash.hpp"

namespace zorvan::scanner {

inline constexpr std::string_view kHelperPipePrefix = "\\\\.\\pipe\\zorvan-drive-health-";

// "{prefix}{pid}-{tag:016x}", the tag the SipHash-1-3 of the process id (4 bytes, little
// endian) under the key. At most 56 bytes.
std::string helper_pipe_name(std::uint32_t process_id, const base::SipKey& key);

}  // namespace zorvan::scanner
