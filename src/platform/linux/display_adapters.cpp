/*
 * Lists display-class PCI devices for the device-list calls, in the order the root lists
 * /sys/bus/pci/devices. read_device filters and reads each device's ids, and hardware_ids formats
 * them the Windows way. The PCI id database is read at most once per list() call, and only after a
 * display device has been found. A device with a bound driver also gets a driver key under the
 * display class, numbered by its position in the list.
 */
#include "platform/linux/display_adapters.hpp"

#include <charconv>
#include <cstdio>

#include "base/text.hpp"
#include "platform/linux/pci_id_names.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::string_view kPciDevices = "/sys/bus/pci/devices";
constexpr std::u16string_view kClassKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\";
// The database is a little over 1 MiB; more than this is no pci.ids.
constexpr std::size_t kPciIdsCap = std::size_t{16} * 1024 * 1024;

// A sysfs number ("0x030000"); none when it is not one.
std::optional<std::uint32_t> hex_number(const SysRoot& root, const std::string& path) {
    // The text must start with "0x" and be hex digits to its end; anything else gives none.
    const auto text = root.read_text(path);
    if (!text || !text->starts_with("0x")) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text->data() + 2, text->data() + text->size(), value, 16);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Uppercase and zero-padded to at least digits: hex(0x8086, 4) is "8086". The 16-byte buffer holds
// any 32-bit value.
std::string hex(std::uint32_t value, int digits) {
    char out[16];
    std::snprintf(out, sizeof out, "%0*X", digits, value);
    return out;
}

struct PciDevice {
    std::string dir;
    std::uint32_t class_code = 0;
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    std::uint32_t subsystem_vendor = 0;
    std::uint32_t subsystem_device = 0;
    std::uint32_t revision = 0;
};

// The ids Windows lists for a PCI device, most specific first.
std::vector<std::string> hardware_ids(const PciDevice& d) {
    const std::string base = "PCI\\VEN_" + hex(d.vendor, 4) + "&DEV_" + hex(d.device, 4);
    // Subsystem device comes before subsystem vendor: device 0x0B04 and vendor 0x1028 give
    // "0B041028".
    const std::string subsys = "&SUBSYS_" + hex(d.subsystem_device, 4) + hex(d.subsystem_vendor, 4);
    // The last id keeps only the class's upper 16 bits: 0x030000 gives "0300".
    return {base + subsys + "&REV_" + hex(d.revision, 2), base + subsys, base + "&CC_" + hex(d.class_code, 6),
            base + "&CC_" + hex(d.class_code >> 8, 4)};
}

// The bound driver's version: the module's own where it declares one, else the kernel's release
// (in-tree drivers carry the kernel's version). None without a bound driver.
std::optional<std::string> driver_version(const SysRoot& root, const std::string& dir) {
    // Without a driver link there is no version, and so no driver key.
    if (!root.exists(dir + "/driver")) return std::nullopt;
    if (auto version = root.read_text(dir + "/driver/module/version"); version && !version->empty())
        return version.value();
    auto release = root.read_text("/proc/sys/kernel/osrelease");
    if (release && !release->empty()) return release.value();
    return std::nullopt;
}

std::optional<PciDevice> read_device(const SysRoot& root, const std::string& dir) {
    PciDevice d{dir};
    const auto number = [&](const char* name) { return hex_number(root, dir + "/" + name); };
    const auto class_code = number("class");
    const auto vendor = number("vendor");
    const auto device = number("device");
    // Only class 0x03 passes: 0x030200 >> 16 is 3, but 0x020000 is rejected. Class, vendor and
    // device are required; the other ids default to 0.
    if (!class_code || !vendor || !device || (*class_code >> 16) != 0x03) return std::nullopt;
    d.class_code = *class_code;
    d.vendor = *vendor;
    d.device = *device;
    d.subsystem_vendor = number("subsystem_vendor").value_or(0);
    d.subsystem_device = number("subsystem_device").value_or(0);
    d.revision = number("revision").value_or(0);
    return d;
}

}  // namespace

std::vector<DeviceMember> DisplayAdapters::list(const SysRoot& root) {
    std::vector<DeviceMember> members;
    auto names = root.list(kPciDevices);
    if (!names) return members;
    std::optional<std::string> database;
    for (const auto& name : *names) {
        const auto d = read_device(root, std::string(kPciDevices) + "/" + name);
        if (!d) continue;
        DeviceMember member;
        member.properties[kSpdrpHardwareId] = reg_multi_sz(hardware_ids(*d));
        if (!database) {
            auto bytes = root.read_bytes(kPciIdsPath, kPciIdsCap);
            // An unreadable database becomes an empty string, so it is not read again for later
            // devices.
            database = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        }
        // The description is left out when the database has no name for this vendor and device
        // pair.
        if (auto description = pci_device_name(*database, static_cast<std::uint16_t>(d->vendor),
                                               static_cast<std::uint16_t>(d->device))) {
            member.properties[kSpdrpDeviceDesc] = reg_sz(*description);
        }
        if (auto version = driver_version(root, d->dir)) {
            RegValues values;
            put_value(values, u"DriverVersion", reg_sz(*version));
            // amdgpu reports the card's memory; other drivers keep it to themselves.
            if (auto vram = root.read_text(d->dir + "/mem_info_vram_total")) {
                std::uint64_t bytes = 0;
                const auto [end, ec] = std::from_chars(vram->data(), vram->data() + vram->size(), bytes);
                // A count with trailing text, or a count of zero, adds no memory size.
                if (ec == std::errc() && end == vram->data() + vram->size() && bytes != 0) {
                    put_value(values, u"HardwareInformation.qwMemorySize", reg_qword(bytes));
                }
            }
            char index[8];
            // The index is the member's position before it is pushed, counting members without a
            // key. If the first adapter has no driver, the second gets "0001", so numbers can have
            // gaps.
            std::snprintf(index, sizeof index, "%04zu", members.size());
            member.driver_key = DeviceKey{std::u16string(kClassKey) + base::to_utf16(index), std::move(values)};
        }
        members.push_back(std::move(member));
    }
    return members;
}

}  // namespace zorvan::win::linux_backend
