#pragma once
// Devices the Linux backend opens through CreateFileW ("\\\\.\\PhysicalDrive0", "\\\\.\\C:", a
// battery's interface path) and answers through DeviceIoControl. An opener claims the paths
// of its devices and opens one into an OpenedDevice, which lives until its handle is closed.
// Openers are listed in linux_providers.cpp.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

// One opened device; destroyed (and whatever it holds closed) when its handle is closed.
class OpenedDevice {
public:
    virtual ~OpenedDevice() = default;

    // DeviceIoControl. input and output may be the same bytes: read the input whole before
    // writing the reply. *bytes_returned is the reply's size; false with the last error set on
    // failure.
    virtual bool device_io_control(std::uint32_t control_code, std::span<const std::uint8_t> input,
                                   std::span<std::uint8_t> output, std::uint32_t* bytes_returned) = 0;

    // ReadFile / WriteFile; a device that cannot be read or written answers
    // ERROR_INVALID_FUNCTION, as a Windows device without that operation does.
    virtual bool read(std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) {
        (void)buffer;
        *bytes_read = 0;
        set_last_error(kErrorInvalidFunction);
        return false;
    }
    virtual bool write(std::span<const std::uint8_t> data, std::uint32_t* bytes_written) {
        (void)data;
        *bytes_written = 0;
        set_last_error(kErrorInvalidFunction);
        return false;
    }
};

// The arguments of the CreateFileW call, the path as the caller wrote it.
struct OpenRequest {
    std::u16string_view path;
    std::uint32_t desired_access = 0;
    std::uint32_t share_mode = 0;
    std::uint32_t creation_disposition = 0;
    std::uint32_t flags_and_attributes = 0;
};

class DeviceOpener {
public:
    virtual ~DeviceOpener() = default;

    // Whether the path names one of its devices (compare without regard to ASCII case, as
    // Windows does). The first opener that claims a path opens it.
    virtual bool claims(std::u16string_view path) const = 0;

    // Opens a claimed path, reading under the root: the device, or the Windows error code
    // CreateFileW would set (ERROR_FILE_NOT_FOUND for a device that is not there,
    // ERROR_ACCESS_DENIED when the node may not be opened).
    virtual SysResult<std::unique_ptr<OpenedDevice>> open(const SysRoot& root, const OpenRequest& request) = 0;
};

}  // namespace zorvan::win::linux_backend
