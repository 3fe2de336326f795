#pragma once
// "\\.\PhysicalDrive{n}" and the system volume "\\.\C:" on Linux: drive n is the n-th whole
// disk of list_block_disks, and C: is the disk that holds "/". Opened with access 0 a drive
// only reads sysfs and needs no rights, as on Windows; opened for reading or writing it opens
// the disk's device node (and an NVMe disk's controller), which needs the rights to it.
//
// Answered control codes: the storage properties (device descriptor, seek penalty, the NVMe
// log pages of the protocol-specific property), the geometry, the device number, and ATA
// pass-through. Health requests need the handle that opened the device node.
#include <memory>

#include "platform/linux/device_opener.hpp"

namespace zorvan::win::linux_backend {

class PhysicalDrives final : public DeviceOpener {
public:
    bool claims(std::u16string_view path) const override;
    SysResult<std::unique_ptr<OpenedDevice>> open(const SysRoot& root, const OpenRequest& request) override;
};

}  // namespace zorvan::win::linux_backend
