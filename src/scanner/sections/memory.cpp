/*
 * Builds the memory section from the totals Windows reports and the firmware's memory array and
 * memory device structures. collect_memory reads the OS-visible and installed totals, parses the
 * shared SMBIOS read, and gets the system-memory array handles and slot sum from counted_arrays.
 * It then pulls modules one by one through next_memory_module, whose MemoryDeviceWalk keeps the
 * table, position, counted handles and remaining allowance between calls. The installed total and
 * the section status are decided last, from which of these sources answered.
 */
#include "scanner/sections/memory.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kModuleTextLimit = 64;
constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
constexpr std::uint64_t kKiB = 1024;

// Physical Memory Array (type 16).
constexpr std::size_t kArrayUse = 5;
constexpr std::size_t kArrayDevices = 13;
constexpr std::uint8_t kUseSystemMemory = 3;
// Memory Device (type 17).
constexpr std::size_t kDeviceArrayHandle = 4;
constexpr std::size_t kDeviceSize = 12;
constexpr std::size_t kDeviceLocator = 16;
constexpr std::size_t kDeviceType = 18;
constexpr std::size_t kDeviceSpeed = 21;
constexpr std::size_t kDeviceManufacturer = 23;
constexpr std::size_t kDeviceSerial = 24;
constexpr std::size_t kDevicePartNumber = 26;
constexpr std::size_t kDeviceExtendedSize = 28;
constexpr std::size_t kDeviceExtendedSpeed = 84;

// 0x7FFF sends the size to the extended dword, 0xFFFF means unknown, and bit 15 set means the rest
// counts KiB instead of MiB.
constexpr std::uint16_t kSizeExtended = 0x7FFF;
constexpr std::uint16_t kSizeUnknown = 0xFFFF;
constexpr std::uint16_t kSizeInKiB = 0x8000;
constexpr std::uint16_t kSpeedExtended = 0xFFFF;

// The size word as bytes; none when the firmware does not know it.
std::optional<std::uint64_t> module_bytes(const SmbiosStructure& device, std::uint16_t size) {
    if (size == kSizeExtended) {
        const auto extended = device.dword_at(kDeviceExtendedSize);
        if (!extended) return std::nullopt;
        // The extended size counts MiB; its top bit is masked off before scaling.
        return std::uint64_t{*extended & 0x7FFFFFFFu} * kMiB;
    }
    if (size == kSizeUnknown) return std::nullopt;
    // 0x8200 gives 0x200 KiB, that is 524288 bytes; without bit 15, 0x2000 gives 8192 MiB, that is
    // 8589934592 bytes.
    if (size & kSizeInKiB) return std::uint64_t{size & 0x7FFFu} * kKiB;
    return std::uint64_t{size} * kMiB;
}

// The speed word in MT/s (reported as MHz); 0xFFFF points at the extended speed from SMBIOS 3.3.
std::optional<std::uint64_t> module_speed(const SmbiosStructure& device, const SmbiosTable& table) {
    const auto speed = device.word_at(kDeviceSpeed);
    // A missing or zero speed word gives none.
    if (!speed || *speed == 0) return std::nullopt;
    // The extended speed dword is read only for SMBIOS 3.3 or later.
    if (*speed == kSpeedExtended && table.version_at_least(3, 3)) {
        const auto extended = device.dword_at(kDeviceExtendedSpeed);
        if (!extended) return std::nullopt;
        return *extended;
    }
    return *speed;
}

bool counted(const MemoryDeviceWalk& walk, const SmbiosStructure& device) {
    // When no system-memory array was found, every memory device is taken.
    if (walk.array_handles.empty()) return true;
    const auto array = device.word_at(kDeviceArrayHandle);
    // A device too short to hold its array handle is not counted.
    return array && std::find(walk.array_handles.begin(), walk.array_handles.end(), *array) != walk.array_handles.end();
}

// The system-memory arrays: their handles, and the sum of their device counts.
std::pair<std::vector<std::uint16_t>, std::uint64_t> counted_arrays(const SmbiosTable& table) {
    std::vector<std::uint16_t> handles;
    std::uint64_t slots = 0;
    for (const SmbiosStructure& s : table.structures) {
        // An array whose use byte is missing or not system memory is left out.
        if (s.type != kSmbiosMemoryArray || s.byte_at(kArrayUse) != kUseSystemMemory) continue;
        handles.push_back(s.handle);
        // An array whose device-count word is missing adds nothing to the slot sum.
        slots += s.word_at(kArrayDevices).value_or(0);
    }
    return {std::move(handles), slots};
}

}  // namespace

std::optional<std::string_view> memory_type_name(std::uint8_t code) {
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 10> kNames{{
        {0x12, "DDR"},
        {0x13, "DDR2"},
        {0x18, "DDR3"},
        {0x1A, "DDR4"},
        {0x1B, "LPDDR"},
        {0x1C, "LPDDR2"},
        {0x1D, "LPDDR3"},
        {0x1E, "LPDDR4"},
        {0x22, "DDR5"},
        {0x23, "LPDDR5"},
    }};
    for (const auto& [c, name] : kNames) {
        if (c == code) return name;
    }
    return std::nullopt;
}

// Lower-case letters are upper-cased and every character other than a letter or digit is dropped,
// so "Not Specified" compares as "NOTSPECIFIED".
bool is_placeholder_serial(std::string_view serial) {
    std::string n;
    for (char c : serial) {
        if (c >= 'a' && c <= 'z')
            n.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            n.push_back(c);
    }
    // Fewer than four letters and digits are taken as no real serial.
    if (n.size() < 4) return true;
    // A run of one repeated character, such as "00000000", is filler.
    if (std::all_of(n.begin(), n.end(), [&](char c) { return c == n[0]; })) return true;
    for (std::string_view word : {"NONE", "UNKNOWN", "NOTSPECIFIED", "DEFAULTSTRING"}) {
        if (n == word) return true;
    }
    return n.starts_with("SERNUM") || n.starts_with("SERIALNUM");
}

std::optional<MemoryModule> next_memory_module(MemoryDeviceWalk& walk) {
    // Each call, including the one that finds nothing, uses one of the allowed calls, so at most
    // kMaxMemoryModules modules come out.
    if (walk.allowed == 0) return std::nullopt;
    --walk.allowed;
    const auto& structures = walk.table->structures;
    while (walk.position < structures.size()) {
        const SmbiosStructure& device = structures[walk.position++];
        if (device.type != kSmbiosMemoryDevice || !counted(walk, device)) continue;
        const auto size = device.word_at(kDeviceSize);
        // Position already moved past this device, so a skipped slot is not revisited.
        if (!size || *size == 0) continue;  // too short to tell, or an empty slot

        MemoryModule module;
        module.slot = smbios_text(device, kDeviceLocator, kModuleTextLimit);
        module.bytes = module_bytes(device, *size);
        if (const auto code = device.byte_at(kDeviceType)) {
            if (const auto name = memory_type_name(*code)) module.type = std::string(*name);
        }
        module.speed_mhz = module_speed(device, *walk.table);
        module.manufacturer = smbios_text(device, kDeviceManufacturer, kModuleTextLimit);
        module.part_number = smbios_text(device, kDevicePartNumber, kModuleTextLimit);
        module.serial = smbios_text(device, kDeviceSerial, kModuleTextLimit);
        // A filler serial is dropped so the module reports no serial at all.
        if (module.serial && is_placeholder_serial(*module.serial)) module.serial.reset();
        return module;
    }
    return std::nullopt;
}

MemoryInfo collect_memory(win::Platform& platform, const SmbiosRead& smbios) {
    MemoryInfo info;
    win::MemoryStatusEx status;
    // The structure's length field is set before the call, as the call requires.
    status.length = win::kMemoryStatusExSize;
    const bool status_read = platform.memory.global_memory_status_ex(&status);
    if (status_read) info.os_visible_bytes = status.total_phys;

    std::optional<std::uint64_t> windows_total;
    std::uint64_t kib = 0;
    // A count too large for bytes in 64 bits is no answer either.
    if (platform.memory.get_physically_installed_system_memory(&kib) && kib != 0 && kib <= UINT64_MAX / kKiB) {
        windows_total = kib * kKiB;
    }

    std::optional<std::string> smbios_error;
    std::optional<SmbiosTable> table;
    // Three outcomes: no bytes, parsed table, or parse error; either error's text is kept for the
    // section's reason.
    if (!smbios) {
        smbios_error = smbios.error();
    } else if (auto parsed = parse_rsmb(*smbios)) {
        table = std::move(*parsed);
    } else {
        smbios_error = parsed.error();
    }

    std::vector<MemoryModule> modules;
    if (table) {
        auto [handles, slots] = counted_arrays(*table);
        // A zero slot sum leaves slots_total unset instead of reporting zero slots.
        if (slots != 0) info.slots_total = slots;
        // The walk points into table, which must outlive every next_memory_module call below.
        MemoryDeviceWalk walk{&*table, 0, std::move(handles)};
        while (auto module = next_memory_module(walk)) modules.push_back(std::move(*module));
    }

    // Sizes count as known only with at least one module and every module's size known.
    const bool sizes_known = !modules.empty() && std::all_of(modules.begin(), modules.end(),
                                                             [](const MemoryModule& m) { return m.bytes.has_value(); });
    if (sizes_known) {
        std::uint64_t sum = 0;
        for (const auto& m : modules) sum += *m.bytes;
        // The Windows total wins; the module sum is used only when Windows gave none.
        info.installed_bytes = windows_total ? *windows_total : sum;
    } else if (status_read || windows_total) {
        // Here the installed total is the Windows figure, which may be none when only the status
        // call answered.
        info.installed_bytes = windows_total;
    } else {
        // Reached only when neither Windows call answered and no module sizes are known; the
        // SMBIOS error text is preferred for the reason.
        MemoryInfo failed;
        failed.status = ProbeStatus::Error;
        failed.reason = make_reason(smbios_error.value_or("no memory information"));
        return failed;
    }
    info.status = ProbeStatus::Ok;
    // The section is still Ok, with a reason saying why no modules could be listed.
    if (smbios_error) info.reason = make_reason("modules unavailable: " + *smbios_error);
    info.modules = std::move(modules);
    return info;
}

}  // namespace zorvan::scanner
