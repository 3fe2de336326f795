/*
 * Builds SetupDiGetDeviceInterfaceDetailW's answer. The caller's buffer is first checked by its
 * leading cbSize. Then a record of cbSize and the 0-terminated path is handed to
 * reply_or_insufficient_buffer, which tells the needed size either way.
 */
#include "platform/device_set_reply.hpp"

#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/le_bytes.hpp"
#include "platform/wide.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

std::uint32_t detail_cb_size(std::span<const std::uint8_t> detail) {
    namespace layout = device_interface_detail_data;
    if (detail.size() < layout::kCbSizeAt + sizeof(std::uint32_t)) return 0;
    return le_u32(detail, layout::kCbSizeAt);
}

bool reply_interface_detail(std::u16string_view path, std::span<std::uint8_t> detail, std::uint32_t* required_size) {
    // An empty buffer skips the cbSize check, so a size-only probe gets ERROR_INSUFFICIENT_BUFFER
    // with the size, not ERROR_INVALID_USER_BUFFER.
    if (!detail.empty() && detail_cb_size(detail) != kDeviceInterfaceDetailSize) {
        set_last_error(kErrorInvalidUserBuffer);
        return false;
    }
    namespace layout = device_interface_detail_data;
    std::vector<std::uint8_t> record(layout::kDevicePathAt, 0);
    put_le<std::uint32_t>(record, layout::kCbSizeAt, kDeviceInterfaceDetailSize);
    const auto units = wide_bytes_z(path);
    record.insert(record.end(), units.begin(), units.end());
    return reply_or_insufficient_buffer(record, detail, required_size);
}

}  // namespace zorvan::win
