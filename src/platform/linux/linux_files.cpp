#include "platform/linux/linux_files.hpp"

namespace zorvan::win::linux_backend {

Handle LinuxFiles::create_file(const char16_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    set_last_error(kErrorFileNotFound);
    return kInvalidHandle;
}

bool LinuxFiles::device_io_control(Handle, std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                                   std::uint32_t* bytes_returned) {
    if (bytes_returned) *bytes_returned = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::read_file(Handle, std::span<std::uint8_t>, std::uint32_t* bytes_read) {
    if (bytes_read) *bytes_read = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::write_file(Handle, std::span<const std::uint8_t>, std::uint32_t* bytes_written) {
    if (bytes_written) *bytes_written = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::close_handle(Handle) {
    set_last_error(kErrorInvalidHandle);
    return false;
}

}  // namespace zorvan::win::linux_backend
