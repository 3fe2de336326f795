#pragma once
// Listing the device paths of one device-interface class.
#include <string>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::scanner {

// The device paths of the set's interfaces of that class, in member order. A member whose
// detail cannot be read is skipped; the first failed enumeration ends the list. The caller
// creates the set (SetupDiGetClassDevsW with the device-interface flag) and destroys it.
std::vector<std::string> list_interface_paths(win::DeviceSetup& setup, const win::Guid& interface_class,
                                              win::DevInfoSet set);

}  // namespace zorvan::scanner
