#pragma once
// Opened devices on the Linux backend: no drives, batteries or pipes to open.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxFiles final : public Files {
public:
    Handle create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                       std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) override;
    bool device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output, std::uint32_t* bytes_returned) override;
    bool read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) override;
    bool write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) override;
    bool close_handle(Handle file) override;
};

}  // namespace zorvan::win::linux_backend
