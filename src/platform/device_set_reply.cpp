#include "platform/device_set_reply.hpp"

#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/wide.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

std::uint32_t detail_cb_size(std::span<const std::uint8_t> detail) {
    if (detail.size() < 4) return 0;
    return detail[0] | detail[1] << 8 | detail[2] << 16 | std::uint32_t{detail[3]} << 24;
}

bool reply_interface_detail(std::u16string_view path, std::span<std::uint8_t> detail, std::uint32_t* required_size) {
    if (!detail.empty() && detail_cb_size(detail) != kDeviceInterfaceDetailSize) {
        set_last_error(kErrorInvalidUserBuffer);
        return false;
    }
    std::vector<std::uint8_t> record{kDeviceInterfaceDetailSize, 0, 0, 0};
    const auto units = wide_bytes_z(path);
    record.insert(record.end(), units.begin(), units.end());
    return reply_or_insufficient_buffer(record, detail, required_size);
}

}  // namespace zorvan::win
