#pragma once
// Opened devices on the Linux backend. CreateFileW hands a path to the first device opener
// that claims it; the opened device answers DeviceIoControl, ReadFile and WriteFile until its
// handle is closed. A path no opener claims is not found, as on a Windows machine without
// that device.
#include <memory>
#include <mutex>
#include <span>

#include "platform/handle_table.hpp"
#include "platform/linux/device_opener.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxFiles final : public Files {
public:
    // The openers must outlive the group.
    LinuxFiles(const SysRoot& root, std::span<const std::unique_ptr<DeviceOpener>> openers)
        : root_(root), openers_(openers) {}

    Handle create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                       std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) override;
    bool device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output, std::uint32_t* bytes_returned) override;
    bool read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) override;
    bool write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) override;
    bool close_handle(Handle file) override;
    OpenHandles open_handles() const;

private:
    // The device an open handle names, shared so that a request in progress keeps it alive
    // while another thread closes the handle; null with ERROR_INVALID_HANDLE.
    std::shared_ptr<OpenedDevice> find(Handle handle) const;

    const SysRoot& root_;
    std::span<const std::unique_ptr<DeviceOpener>> openers_;
    mutable std::mutex mutex_;
    HandleTable<std::shared_ptr<OpenedDevice>> handles_;
};

}  // namespace zorvan::win::linux_backend
