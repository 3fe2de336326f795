/*
 * Finds a PCI device's name by scanning the pci.ids text line by line. entry parses a vendor or
 * device line at a given tab depth, and pci_device_name first looks for the vendor line, then for
 * the device among the one-tab lines that follow it. It stops at the next vendor line.
 */
#include "platform/linux/pci_id_names.hpp"

#include <algorithm>
#include <charconv>

namespace zorvan::win::linux_backend {

namespace {

// A line "{4 hex digits}  {name}" after `tabs` tab characters: its number and name.
std::optional<std::pair<std::uint16_t, std::string_view>> entry(std::string_view line, std::size_t tabs) {
    // The line needs room for four hex digits, a space and at least one more character after
    // exactly `tabs` leading tabs, so a two-tab subsystem line never reads as a device line.
    if (line.size() < tabs + 6 || line.find_first_not_of('\t') != tabs) return std::nullopt;
    const std::string_view id = line.substr(tabs, 4);
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value, 16);
    if (ec != std::errc() || end != id.data() + id.size() || line[tabs + 4] != ' ') return std::nullopt;
    std::string_view name = line.substr(tabs + 5);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
    return std::pair{value, name};
}

}  // namespace

std::optional<std::string> pci_device_name(std::string_view database, std::uint16_t vendor, std::uint16_t device) {
    std::optional<std::string_view> vendor_name;
    for (std::size_t start = 0; start < database.size();) {
        const std::size_t end = std::min(database.find('\n', start), database.size());
        const std::string_view line = database.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() != '\t') {
            // A vendor line; the classes at the end of the file start with "C ".
            if (vendor_name) return std::nullopt;  // past our vendor's devices
            if (auto v = entry(line, 0); v && v->first == vendor) vendor_name = v->second;
            continue;
        }
        // Device lines under other vendors are skipped.
        if (!vendor_name) continue;
        if (auto d = entry(line, 1); d && d->first == device) {
            return std::string(*vendor_name) + " " + std::string(d->second);
        }
    }
    return std::nullopt;
}

}  // namespace zorvan::win::linux_backend
