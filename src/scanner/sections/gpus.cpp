/*
 * Lists the present display-class devices and builds one report entry for each whose hardware id
 * parses as a PCI id. collect_gpus opens the device list, copies every enumerated device record
 * into a vector, then calls next_gpu repeatedly with a shared position until it returns none or
 * kMaxGpus entries exist. next_gpu reads the hardware id and description through the device list,
 * then the driver key's memory size and version through the registry. The list handle must stay
 * open for the whole walk and is destroyed only afterwards; a list that cannot be opened gives a
 * single error entry.
 */
#include "scanner/sections/gpus.hpp"

#include <array>
#include <limits>
#include <string>

#include "base/text.hpp"
#include "scanner/sections/gpu_ids.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

namespace {

// 2048 bytes hold exactly 1024 UTF-16 units, so the unit limit below never exceeds what the buffer
// can carry.
constexpr std::size_t kPropertyBufferSize = 2048;
constexpr std::size_t kPropertyMaxUnits = 1024;
constexpr std::size_t kGpuNameLimit = 256;
constexpr std::size_t kDriverVersionLimit = 64;

// A device text property: the first text of its list, none when it cannot be read.
std::optional<std::string> device_text(win::DeviceSetup& setup, win::DevInfoSet set, const win::DevInfoData& device,
                                       std::uint32_t property) {
    // Zero-filled, so bytes the call leaves unwritten read as zero units rather than leftovers.
    std::array<std::uint8_t, kPropertyBufferSize> buffer{};
    // The property's type and required size are not asked for; any failed read, whatever the
    // cause, gives none.
    if (!setup.get_device_registry_property(set, device, property, nullptr, buffer, nullptr)) return std::nullopt;
    return base::wide_to_string(base::utf16le_units(buffer), kPropertyMaxUnits);
}

// A memory size as the display driver stores it: a number, or 4 or 8 little-endian bytes.
std::optional<std::uint64_t> size_value(const RegistryValue& value) {
    // A DWORD or QWORD value is taken as it stands; other value kinds fall through to the byte
    // check or to none.
    if (const auto* d = std::get_if<RegistryValue::Dword>(&value.value)) return d->value;
    if (const auto* q = std::get_if<RegistryValue::Qword>(&value.value)) return q->value;
    if (const auto* b = std::get_if<RegistryValue::Bytes>(&value.value);
        b != nullptr && (b->bytes.size() == 4 || b->bytes.size() == 8)) {
        std::uint64_t v = 0;
        // Byte i lands at bits 8*i, so the first byte is the lowest: {00 00 00 40} gives
        // 0x40000000, that is 1073741824 bytes.
        for (std::size_t i = 0; i < b->bytes.size(); ++i) v |= static_cast<std::uint64_t>(b->bytes[i]) << (8 * i);
        return v;
    }
    return std::nullopt;
}

// The 64-bit size first; the older 32-bit name only when the first gives no number.
std::optional<std::uint64_t> video_memory(win::Registry& registry, win::RegKey key) {
    for (const char* name : {"HardwareInformation.qwMemorySize", "HardwareInformation.MemorySize"}) {
        const auto value = read_registry_value(registry, key, "", name);
        const auto size = value ? size_value(*value) : std::nullopt;
        // A zero from the 64-bit name ends the search with none; it does not fall back to the
        // 32-bit name.
        if (size) return *size == 0 ? std::nullopt : size;
    }
    return std::nullopt;
}

GpuInfo failed_list() {
    GpuInfo entry;
    entry.status = ProbeStatus::Error;
    entry.reason = make_reason("SetupDiGetClassDevs(display) failed");
    entry.kind = GpuKind::Unknown;
    return entry;
}

}  // namespace

// *position is advanced before any check, so a skipped device is never looked at again and the
// next call resumes after the returned one.
std::optional<GpuInfo> next_gpu(win::Platform& platform, win::DevInfoSet set,
                                const std::vector<win::DevInfoData>& devices, std::size_t* position) {
    while (*position < devices.size()) {
        const win::DevInfoData& device = devices[(*position)++];
        const auto hardware_id = device_text(platform.setup, set, device, win::kSpdrpHardwareId);
        // An unreadable or empty hardware id is skipped, as is one parse_pci_ids rejects.
        if (!hardware_id || hardware_id->empty()) continue;
        auto ids = parse_pci_ids(*hardware_id);
        if (!ids) continue;

        auto description = device_text(platform.setup, set, device, win::kSpdrpDeviceDesc);
        // An empty description counts as none, so gpu_kind gets no words and the entry's name
        // stays unset.
        if (description && description->empty()) description.reset();

        GpuInfo entry;
        entry.status = ProbeStatus::Ok;
        const win::RegKey key =
            platform.setup.open_dev_reg_key(set, device, win::kDicsFlagGlobal, 0, win::kDiregDrv, win::kKeyRead);
        // Both 0 and the invalid handle mean no driver key; memory size and driver version then
        // stay unset.
        if (key != 0 && key != win::kInvalidHandle) {
            entry.vram_bytes = video_memory(platform.registry, key);
            // Only a text value is taken as the driver version; other kinds are ignored.
            if (auto version = read_registry_value(platform.registry, key, "", "DriverVersion")) {
                if (auto* text = std::get_if<RegistryValue::Text>(&version->value)) {
                    entry.driver_version = base::clean_text(std::move(text->text), kDriverVersionLimit);
                }
            }
            (void)platform.registry.close_key(key);  // a read-only key: nothing is lost if closing fails
        }
        // gpu_kind must run before the description is moved into the name below, or it would see a
        // moved-from string.
        entry.kind = gpu_kind(*ids, description);
        if (description) entry.name = base::clean_text(std::move(*description), kGpuNameLimit);
        entry.pci_vendor_id = std::move(ids->vendor);
        entry.pci_device_id = std::move(ids->device);
        return entry;
    }
    return std::nullopt;
}

std::vector<GpuInfo> collect_gpus(win::Platform& platform) {
    const win::DevInfoSet set = platform.setup.get_class_devs(&win::kGuidDevclassDisplay, nullptr, win::kDigcfPresent);
    if (set == 0 || set == win::kInvalidHandle) return {failed_list()};

    std::vector<win::DevInfoData> devices;
    // Enumeration stops at the first index the call rejects, which ends the list; the uint32
    // maximum only bounds the loop.
    for (std::uint32_t index = 0; index < std::numeric_limits<std::uint32_t>::max(); ++index) {
        win::DevInfoData device{};
        device.cb_size = win::kDevInfoDataSize;
        if (!platform.setup.enum_device_info(set, index, &device)) break;
        devices.push_back(device);
    }
    std::vector<GpuInfo> entries;
    std::size_t position = 0;
    // Devices past the kMaxGpus-th PCI adapter are never read.
    while (entries.size() < kMaxGpus) {
        auto entry = next_gpu(platform, set, devices, &position);
        if (!entry) break;
        entries.push_back(std::move(*entry));
    }
    (void)platform.setup.destroy_device_info_list(set);  // the list is done with either way
    return entries;
}

}  // namespace zorvan::scanner
