#pragma once
// The display adapters as the display setup class lists them: every PCI device of the display
// class (/sys/bus/pci/devices/*/class 0x03xxxx), in bus order, with
// - its hardware ids in the Windows form (PCI\VEN_8086&DEV_46A6&SUBSYS_0B041028&REV_0C, ...),
// - its description from the PCI id database where one is installed,
// - a driver key (when a driver is bound) with the driver's version (the module's own version,
//   else the kernel release) and the video memory where the kernel reports it (amdgpu's
//   mem_info_vram_total).
#include <optional>
#include <vector>

#include "platform/linux/device_class_provider.hpp"

namespace zorvan::win::linux_backend {

class DisplayAdapters final : public DeviceClassProvider {
public:
    Guid setup_class() const override { return kGuidDevclassDisplay; }
    std::optional<Guid> interface_class() const override { return std::nullopt; }
    std::vector<DeviceMember> list(const SysRoot& root) override;
};

}  // namespace zorvan::win::linux_backend
