#pragma once
// Names from the PCI id database (the pci.ids file: a vendor line "8086  Intel Corporation",
// its devices on lines starting with one tab "\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]",
// their subsystems with two tabs, comments with '#').
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::win::linux_backend {

// Where Debian's pci.ids package installs the database.
inline constexpr std::string_view kPciIdsPath = "/usr/share/misc/pci.ids";

// "{vendor name} {device name}" as lspci prints them; none when the database does not list the
// device.
std::optional<std::string> pci_device_name(std::string_view database, std::uint16_t vendor, std::uint16_t device);

}  // namespace zorvan::win::linux_backend
