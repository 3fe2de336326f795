#pragma once
// What a display adapter's PCI hardware id and description tell: its vendor and device ids,
// and whether it is integrated in the processor or a card of its own.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "scanner/model/report.hpp"

namespace zorvan::scanner {

struct PciIds {
    std::string vendor;  // four upper-case hexadecimal digits
    std::string device;
    bool operator==(const PciIds&) const = default;
};

// The four characters after the first occurrence of tag, when they are hexadecimal digits; later
// occurrences are not looked at.
std::optional<std::string> find_hex_tag(std::string_view text, std::string_view tag);

// "PCI\VEN_10de&DEV_2520&SUBSYS_..." -> {10DE, 2520}; none for an id that is not a PCI id with
// both tags.
std::optional<PciIds> parse_pci_ids(std::string_view hardware_id);

// The kind by vendor, device number and the words of the raw description (none: no description).
GpuKind gpu_kind(const PciIds& ids, const std::optional<std::string>& description);

}  // namespace zorvan::scanner
