#include "platform/linux/linux_providers.hpp"

#include "platform/linux/batteries.hpp"
#include "platform/linux/central_processor_keys.hpp"
#include "platform/linux/display_adapters.hpp"
#include "platform/linux/monitor_edids.hpp"
#include "platform/linux/physical_drives.hpp"
#include "platform/linux/pipe_client.hpp"

namespace zorvan::win::linux_backend {

// The one place a provider is registered: add one line for it to its list. A call no provider
// claims answers as a Windows machine without such a device or key.
LinuxProviders registered_providers() {
    LinuxProviders out;
    out.device_classes.push_back(std::make_unique<DisplayAdapters>());
    out.device_classes.push_back(std::make_unique<SystemBatteries>());
    out.devices.push_back(std::make_unique<BatteryOpener>());
    out.registry_values.push_back(std::make_unique<MonitorEdids>());
    out.devices.push_back(std::make_unique<PhysicalDrives>());
    out.devices.push_back(std::make_unique<PipeClients>());
    out.registry_values.push_back(std::make_unique<CentralProcessorKeys>());
    return out;
}

}  // namespace zorvan::win::linux_backend
