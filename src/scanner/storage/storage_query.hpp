#pragma once
// The one storage-property query a drive is asked: a STORAGE_PROPERTY_QUERY for a property id
// in, the property's reply out.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner {

// A drive or volume opened only to be asked about: access 0, shared for reading and writing,
// as an existing device. kInvalidHandle with the last error set when it cannot be opened.
win::Handle open_for_query(win::Files& files, const std::string& path);

// The reply cut to the bytes the driver returned (at most size), or the Windows error code.
[[nodiscard]] base::Result<std::vector<std::uint8_t>, std::uint32_t> query_storage_property(win::Files& files,
                                                                                            win::Handle device,
                                                                                            std::uint32_t property_id,
                                                                                            std::uint32_t size);

}  // namespace zorvan::scanner
