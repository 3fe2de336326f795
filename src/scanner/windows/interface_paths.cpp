/*
 * Walks a device-information set's interfaces by index, reads each one's detail record into a
 * fixed buffer, and decodes the device path from UTF-16.
 */
#include "scanner/windows/interface_paths.hpp"

#include <array>
#include <limits>

#include "base/text.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

namespace {

namespace detail_layout = win::device_interface_detail_data;

constexpr std::size_t kDetailBufferSize = 2048;
// The decode is capped at this many units, the most that fit after the path's offset in the
// buffer.
constexpr std::size_t kMaxPathUnits = (kDetailBufferSize - detail_layout::kDevicePathAt) / 2;  // 1,022

}  // namespace

std::vector<std::string> list_interface_paths(win::DeviceSetup& setup, const win::Guid& interface_class,
                                              win::DevInfoSet set) {
    std::vector<std::string> paths;
    for (std::uint32_t index = 0;; ++index) {
        win::DeviceInterfaceData data{};
        // The setup API requires the size field to be set before every enumeration call.
        data.cb_size = win::kDeviceInterfaceDataSize;
        if (!setup.enum_device_interfaces(set, interface_class, index, &data)) break;

        std::array<std::uint8_t, kDetailBufferSize> detail{};
        win::put_le<std::uint32_t>(detail, detail_layout::kCbSizeAt, win::kDeviceInterfaceDetailSize);
        // There is no required-size probe. A path longer than the buffer makes this call fail, and
        // that member is skipped.
        if (setup.get_device_interface_detail(set, data, detail, nullptr, nullptr)) {
            const std::u16string units = base::utf16le_units(std::span(detail).subspan(detail_layout::kDevicePathAt));
            paths.push_back(base::wide_to_string(units, kMaxPathUnits));
        }
        // Stops before the index wraps to 0, which would restart the walk from the first member.
        if (index == std::numeric_limits<std::uint32_t>::max()) break;
    }
    return paths;
}

}  // namespace zorvan::scanner
