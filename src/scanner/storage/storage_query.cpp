/*
 * Opens drives and volumes for control requests, and sends standard storage property queries that
 * return either the reply bytes or the Windows error code.
 */
#include "scanner/storage/storage_query.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

win::Handle open_for_query(win::Files& files, const std::string& path) {
    const std::u16string wide = base::encode_wide(path);
    // Access 0 with shared read and write is enough for query requests, which lets the open
    // succeed without read rights.
    return files.create_file(wide.c_str(), 0, win::kFileShareRead | win::kFileShareWrite, win::kOpenExisting,
                             win::kFileAttributeNormal);
}

base::Result<std::vector<std::uint8_t>, std::uint32_t> query_storage_property(win::Files& files, win::Handle device,
                                                                              std::uint32_t property_id,
                                                                              std::uint32_t size) {
    namespace layout = win::storage_property_query;
    std::array<std::uint8_t, layout::kSize> query{};
    win::put_le<std::uint32_t>(query, layout::kPropertyIdAt, property_id);
    win::put_le<std::uint32_t>(query, layout::kQueryTypeAt, win::kPropertyStandardQuery);
    std::vector<std::uint8_t> reply(size, 0);
    std::uint32_t returned = 0;
    if (!files.device_io_control(device, win::kIoctlStorageQueryProperty, query, reply, &returned)) {
        return base::make_err(win::get_last_error());
    }
    // The reply is trimmed to the bytes actually returned, capped at the requested size. With size
    // 1024 and 300 bytes returned, parsers see exactly 300 bytes.
    reply.resize(std::min<std::size_t>(returned, size));
    return reply;
}

}  // namespace zorvan::scanner
