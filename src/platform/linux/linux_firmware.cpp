#include "platform/linux/linux_firmware.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::linux_backend {

namespace {

// Reads a whole file; errno is left as the failing call set it.
bool read_file(const std::string& path, std::vector<std::uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == 0) errno = ENOENT;
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

std::uint32_t LinuxFirmware::get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                       std::span<std::uint8_t> buffer) {
    if (provider != kFirmwareProviderRsmb || table_id != 0) {
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    std::vector<std::uint8_t> table;
    errno = 0;
    if (!read_file(dir_ + "/DMI", &table)) {
        set_last_error(errno_to_win32(errno));
        return 0;
    }
    // The version comes from the entry point: "_SM3_" (3.x: major 7, minor 8, docrev 9) or
    // "_SM_" (2.x: major 6, minor 7, BCD revision at 0x1E). Without it the version reads 0.0.
    std::uint8_t major = 0, minor = 0, revision = 0;
    std::vector<std::uint8_t> ep;
    if (read_file(dir_ + "/smbios_entry_point", &ep)) {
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
