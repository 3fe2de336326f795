#include "scanner/sections/smbios_read.hpp"

#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {
constexpr std::string_view kOperation = "GetSystemFirmwareTable";
}  // namespace

SmbiosRead read_smbios_table(win::Platform& platform) {
    // Probe for the size, then read into a buffer of exactly that size.
    const std::uint32_t needed = platform.firmware.get_system_firmware_table(win::kFirmwareProviderRsmb, 0, {});
    if (needed == 0) return base::make_err(win32_error_text(kOperation, win::get_last_error()));
    std::vector<std::uint8_t> buffer(needed, 0);
    const std::uint32_t written = platform.firmware.get_system_firmware_table(win::kFirmwareProviderRsmb, 0, buffer);
    // A table that grew between the two calls answers its new, larger size and writes nothing.
    if (written == 0 || written > buffer.size()) {
        return base::make_err(win32_error_text(kOperation, win::get_last_error()));
    }
    buffer.resize(written);
    return buffer;
}

}  // namespace zorvan::scanner
