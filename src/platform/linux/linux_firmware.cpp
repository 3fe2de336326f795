#include "platform/linux/linux_firmware.hpp"

#include <cstring>
#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::string_view kTablePath = "/sys/firmware/dmi/tables/DMI";
constexpr std::string_view kEntryPointPath = "/sys/firmware/dmi/tables/smbios_entry_point";
// Far above any firmware's table, low enough that a broken file cannot take the memory.
constexpr std::size_t kTableCap = std::size_t{16} * 1024 * 1024;
constexpr std::size_t kEntryPointCap = 4096;

}  // namespace

std::uint32_t LinuxFirmware::get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                       std::span<std::uint8_t> buffer) {
    if (provider != kFirmwareProviderRsmb || table_id != 0) {
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    auto read = root_.read_bytes(kTablePath, kTableCap);
    if (!read) {
        set_last_error(read.error());
        return 0;
    }
    const std::vector<std::uint8_t>& table = *read;
    // The version comes from the entry point: "_SM3_" (3.x: major 7, minor 8, docrev 9) or
    // "_SM_" (2.x: major 6, minor 7, BCD revision at 0x1E). Without it the version reads 0.0.
    std::uint8_t major = 0, minor = 0, revision = 0;
    if (auto entry = root_.read_bytes(kEntryPointPath, kEntryPointCap)) {
        const std::vector<std::uint8_t>& ep = *entry;
        if (ep.size() >= 10 && std::memcmp(ep.data(), "_SM3_", 5) == 0) {
            major = ep[7];
            minor = ep[8];
            revision = ep[9];
        } else if (ep.size() >= 0x1F && std::memcmp(ep.data(), "_SM_", 4) == 0) {
            major = ep[6];
            minor = ep[7];
            revision = ep[0x1E];
        }
    }
    auto raw = build_raw_smbios(major, minor, revision, table);
    if (!raw) {
        set_last_error(kErrorInvalidData);
        return 0;
    }
    return reply_with_size(*raw, buffer);
}

}  // namespace zorvan::win::linux_backend
