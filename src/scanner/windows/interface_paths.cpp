#include "scanner/windows/interface_paths.hpp"

#include <array>
#include <limits>

#include "base/text.hpp"

namespace zorvan::scanner {

namespace {

// SP_DEVICE_INTERFACE_DATA is 32 bytes in a 64-bit process; the fixed part of
// SP_DEVICE_INTERFACE_DETAIL_DATA_W (its cbSize field plus alignment) is 8.
constexpr std::uint32_t kInterfaceDataSize = 32;
constexpr std::uint32_t kDetailFixedSize = 8;
constexpr std::size_t kDetailBufferSize = 2048;
constexpr std::size_t kPathOffset = 4;
constexpr std::size_t kMaxPathUnits = (kDetailBufferSize - kPathOffset) / 2;  // 1,022

}  // namespace

std::vector<std::string> list_interface_paths(win::DeviceSetup& setup, const win::Guid& interface_class,
                                              win::DevInfoSet set) {
    std::vector<std::string> paths;
    for (std::uint32_t index = 0;; ++index) {
        win::DeviceInterfaceData data{};
        data.cb_size = kInterfaceDataSize;
        if (!setup.enum_device_interfaces(set, interface_class, index, &data)) break;

        std::array<std::uint8_t, kDetailBufferSize> detail{};
        detail[0] = static_cast<std::uint8_t>(kDetailFixedSize);
        if (setup.get_device_interface_detail(set, data, detail, nullptr, nullptr)) {
            const std::u16string units = base::utf16le_units(std::span(detail).subspan(kPathOffset));
            paths.push_back(base::wide_to_string(units, kMaxPathUnits));
        }
        if (index == std::numeric_limits<std::uint32_t>::max()) break;
    }
    return paths;
}

}  // namespace zorvan::scanner
