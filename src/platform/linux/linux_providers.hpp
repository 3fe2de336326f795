#pragma once
// The device classes, device openers and registry parts the Linux backend answers from the
// machine, each one object. registered_providers() lists every one the program has
// (linux_providers.cpp); tests hand LinuxPlatform lists of their own.
#include <memory>
#include <vector>

#include "platform/linux/device_class_provider.hpp"
#include "platform/linux/device_opener.hpp"
#include "platform/linux/registry_value_provider.hpp"

namespace zorvan::win::linux_backend {

struct LinuxProviders {
    std::vector<std::unique_ptr<DeviceClassProvider>> device_classes;
    std::vector<std::unique_ptr<DeviceOpener>> devices;
    std::vector<std::unique_ptr<RegistryValueProvider>> registry_values;
};

LinuxProviders registered_providers();

}  // namespace zorvan::win::linux_backend
