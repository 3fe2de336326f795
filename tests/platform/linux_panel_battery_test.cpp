// The Linux backend's display adapters, display configuration, monitors' EDIDs, batteries and
// power status, answered from fixture roots shaped like the kernel's /sys.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "base/text.hpp"
#include "platform/linux/batteries.hpp"
#include "platform/linux/battery_records.hpp"
#include "platform/linux/drm_modes.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/linux/pci_id_names.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::win::linux_backend {
namespace {

using zorvan::testing::committed_sys_root;
using zorvan::testing::SysTree;

// DISPLAYCONFIG_TARGET_DEVICE_NAME as this test reads it, apart from the backend's declaration:
// 420 bytes, the monitor device path at byte 164.
constexpr std::uint32_t kTargetNameSize = 420;
// The path field runs 256 bytes from here, 128 UTF-16 units, so 164 + 256 = 420 ends exactly at
// the packet's end; target_path decodes that span.
constexpr std::size_t kTargetNamePathAt = 164;

// Copies four bytes through memcpy, so the offset need not be aligned for a uint32_t. The bytes
// are taken in host order and nothing checks bounds, so at + 4 must lie within b.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Packs each value as four bytes, lowest byte first, whatever the host's order: {1, 2} becomes 01
// 00 00 00 02 00 00 00.
std::vector<std::uint8_t> u32s(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> out;
    for (const std::uint32_t v : values) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

// ---- display adapters -------------------------------------------------------------------------

struct Listed {
    // One adapter as list_adapters reads it. The hardware IDs keep the order of the multi-string,
    // and each optional stays empty when its property or registry value could not be read.
    std::vector<std::string> hardware_ids;
    std::optional<std::string> description;
    std::optional<std::string> driver_version;
    std::optional<std::uint64_t> vram;
    // Set when the driver's registry key opened, even if neither value inside it could be read.
    bool has_driver_key = false;
};

// Reads one property into a 2048-byte buffer and trims it to the byte count the call writes to
// size. A failed call gives no value, which keeps a missing property apart from an empty one.
std::optional<std::vector<std::uint8_t>> property(Platform& p, DevInfoSet set, const DevInfoData& d,
                                                  std::uint32_t prop) {
    std::vector<std::uint8_t> buffer(2048);
    std::uint32_t size = 0;
    if (!p.setup.get_device_registry_property(set, d, prop, nullptr, buffer, &size)) return std::nullopt;
    buffer.resize(size);
    return buffer;
}

// Walks the present display-class devices by index until enum_device_info fails, the first index
// past the last device, and gathers each one's IDs, description and driver-key values. The set is
// destroyed after the walk, and only then is the machine expected to hold no handle, so a key or
// list left open fails the test.
std::vector<Listed> list_adapters(LinuxPlatform& machine) {
    Platform p = machine.platform();
    std::vector<Listed> out;
    const DevInfoSet set = p.setup.get_class_devs(&kGuidDevclassDisplay, nullptr, kDigcfPresent);
    for (std::uint32_t i = 0;; ++i) {
        DevInfoData d{};
        d.cb_size = kDevInfoDataSize;
        if (!p.setup.enum_device_info(set, i, &d)) break;
        Listed l;
        const auto ids = property(p, set, d, kSpdrpHardwareId);
        // The hardware IDs come as UTF-16LE strings one after another, each ended by a zero unit,
        // with an empty string closing the list. The loop stops at that empty string, or when
        // fewer than 2 bytes remain.
        for (std::size_t at = 0; ids && at + 2 <= ids->size();) {
            // The loop relies on the decode stopping at the first zero unit, so that text is one
            // ID and not the rest of the list.
            auto text = base::from_utf16(base::utf16le_units(std::span(*ids).subspan(at)));
            if (text.empty()) break;
            // The step is counted in UTF-16 units by encoding the text again, since the UTF-8
            // text's byte length can differ. A 10-unit ID moves at forward by (10 + 1) * 2 = 22
            // bytes, past its terminator.
            at += (base::to_utf16(text).size() + 1) * 2;
            l.hardware_ids.push_back(std::move(text));
        }
        if (auto desc = property(p, set, d, kSpdrpDeviceDesc))
            l.description = base::from_utf16(base::utf16le_units(*desc));
        // A device without a driver gives kInvalidHandle here and keeps has_driver_key false,
        // which WithoutDriverOrDatabase checks.
        const RegKey key = p.setup.open_dev_reg_key(set, d, kDicsFlagGlobal, 0, kDiregDrv, kKeyRead);
        if (key != kInvalidHandle) {
            l.has_driver_key = true;
            std::vector<std::uint8_t> value(256);
            std::uint32_t type = 0;
            std::uint32_t size = 256;
            // The version is decoded from only the size bytes the call reported, not from the
            // whole 256-byte buffer.
            if (p.registry.get_value(key, nullptr, u"DriverVersion", kRrfRtAny, &type, value.data(), &size) == 0) {
                l.driver_version = base::from_utf16(base::utf16le_units(std::span(value).first(size)));
            }
            // The first get_value overwrote size with the version's length, so it is reset to the
            // buffer's capacity before the memory-size read.
            size = 256;
            if (p.registry.get_value(key, nullptr, u"HardwareInformation.qwMemorySize", kRrfRtAny, &type, value.data(),
                                     &size) == 0) {
                // The memory size must come back as a 64-bit registry value, and its first 8 bytes
                // are copied out whole.
                EXPECT_EQ(type, kRegQword);
                std::uint64_t v = 0;
                std::memcpy(&v, value.data(), 8);
                l.vram = v;
            }
            // The close sits inside the branch, so only a key that opened is closed.
            p.registry.close_key(key);
        }
        out.push_back(std::move(l));
    }
    p.setup.destroy_device_info_list(set);
    // This check runs after the set is destroyed, so any key or list still open shows up as a
    // non-empty description of open handles.
    EXPECT_EQ(machine.open_handles(), "");
    return out;
}

TEST(LinuxDisplayAdapters, DisplayClassPciDevicesWithIdsNamesAndDriverKeys) {
    LinuxPlatform laptop(committed_sys_root("laptop-edp"));
    const auto adapters = list_adapters(laptop);
    ASSERT_EQ(adapters.size(), 2u);  // the sound device is no display adapter
    // The four IDs run from the most specific form, with subsystem and revision, down to the
    // class-code forms.
    EXPECT_EQ(adapters[0].hardware_ids, (std::vector<std::string>{
                                            "PCI\\VEN_8086&DEV_46A6&SUBSYS_0B041028&REV_0C",
                                            "PCI\\VEN_8086&DEV_46A6&SUBSYS_0B041028",
                                            "PCI\\VEN_8086&DEV_46A6&CC_030000",
                                            "PCI\\VEN_8086&DEV_46A6&CC_0300",
                                        }));
    EXPECT_EQ(adapters[0].description, "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]");
    EXPECT_EQ(adapters[0].driver_version, "6.1.0-28-amd64");  // i915 has no version of its own
    EXPECT_FALSE(adapters[0].vram);
    EXPECT_EQ(adapters[1].hardware_ids[0], "PCI\\VEN_10DE&DEV_25A2&SUBSYS_0B041028&REV_A1");
    EXPECT_EQ(adapters[1].driver_version, "535.183.01");

    LinuxPlatform amd(committed_sys_root("laptop-charge"));
    const auto amd_adapters = list_adapters(amd);
    ASSERT_EQ(amd_adapters.size(), 1u);
    // 536870912 bytes is 512 MiB, read back from the driver key's 64-bit value.
    EXPECT_EQ(amd_adapters[0].vram, 536870912u);
}

// Builds one PCI device with only class, vendor and device files, and a second whose class cannot
// be parsed. Each is reached through a /sys/bus/pci/devices link, as in the kernel's tree.
TEST(LinuxDisplayAdapters, WithoutDriverOrDatabase) {
    SysTree tree;
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"class", "0x030000"}, {"vendor", "0x1af4"}, {"device", "0x1050"}}) {
        tree.file(std::string("/sys/devices/pci0000:00/0000:00:01.0/") + name, std::string(value) + "\n");
    }
    tree.link("/sys/bus/pci/devices/0000:00:01.0", "/sys/devices/pci0000:00/0000:00:01.0");
    tree.file("/sys/devices/pci0000:00/0000:00:02.0/class", "0x03zz00\n")  // unreadable class: passed over
        .link("/sys/bus/pci/devices/0000:00:02.0", "/sys/devices/pci0000:00/0000:00:02.0");
    LinuxPlatform machine(tree.root());
    const auto adapters = list_adapters(machine);
    ASSERT_EQ(adapters.size(), 1u);
    // With no subsystem or revision file, those parts of the ID read as zeros.
    EXPECT_EQ(adapters[0].hardware_ids[0], "PCI\\VEN_1AF4&DEV_1050&SUBSYS_00000000&REV_00");
    // The tree holds no ID database and names no driver, so there is neither a description nor a
    // driver key.
    EXPECT_FALSE(adapters[0].description);
    EXPECT_FALSE(adapters[0].has_driver_key);
}

// Vendor lines start at the left edge, device lines sit under one tab and subsystem lines under
// two. Lines starting with '#' are comments, and 'C' opens a class section. A found name joins the
// vendor's text and the device's text with one space.
TEST(PciDeviceName, ReadsTheDatabaseLayout) {
    const std::string db =
        "# comment\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t73df  Navi 22\n"
        "10de  NVIDIA Corporation\n\t2520  GA106M [GeForce RTX 3060 Mobile / Max-Q]\n\t\t1028 0a6f  Sub\n"
        "#\t25a2  commented out\n8086  Intel Corporation\nC 03  Display controller\n\t00  VGA compatible controller\n";
    EXPECT_EQ(pci_device_name(db, 0x10de, 0x2520), "NVIDIA Corporation GA106M [GeForce RTX 3060 Mobile / Max-Q]");
    EXPECT_EQ(pci_device_name(db, 0x1002, 0x73df), "Advanced Micro Devices, Inc. [AMD/ATI] Navi 22");
    // 25a2 appears only on a commented-out line.
    EXPECT_EQ(pci_device_name(db, 0x10de, 0x25a2), std::nullopt);
    EXPECT_EQ(pci_device_name(db, 0x10de, 0x1028), std::nullopt);  // a subsystem line is no device
    // Intel has no device lines before the class section starts, so the class section's "\t00"
    // line must not count as device 0000 of vendor 8086.
    EXPECT_EQ(pci_device_name(db, 0x8086, 0x0000), std::nullopt);
    EXPECT_EQ(pci_device_name("", 0x8086, 0x46a6), std::nullopt);
}

// ---- display configuration and monitors' EDIDs ------------------------------------------------

struct Query {
    // Filled by query: both vectors are sized from get_display_config_buffer_sizes before
    // query_display_config writes into them.
    std::vector<DisplayConfigPathInfo> paths;
    std::vector<DisplayConfigModeInfo> modes;
};

// Asks for the counts first, then fills arrays of exactly those sizes. Both calls are expected to
// return 0, and the counts written back by the second call are not used to shrink the vectors.
Query query(Platform& p, std::uint32_t flags) {
    std::uint32_t n_paths = 0;
    std::uint32_t n_modes = 0;
    EXPECT_EQ(p.display.get_display_config_buffer_sizes(flags, &n_paths, &n_modes), 0);
    Query q{std::vector<DisplayConfigPathInfo>(n_paths), std::vector<DisplayConfigModeInfo>(n_modes)};
    EXPECT_EQ(p.display.query_display_config(flags, &n_paths, q.paths.data(), &n_modes, q.modes.data()), 0);
    return q;
}

// Builds the request header as five 32-bit words: type, size, the adapter id's low and high
// halves, and the target id. The header is zero-padded to 420 bytes and sent, and a non-zero
// result gives no value.
std::optional<std::string> target_path(Platform& p, const DisplayConfigPathTarget& t) {
    std::vector<std::uint8_t> packet = u32s({kDeviceInfoGetTargetName, kTargetNameSize, t.adapter_id.low_part,
                                             static_cast<std::uint32_t>(t.adapter_id.high_part), t.id});
    packet.resize(kTargetNameSize);
    if (p.display.display_config_get_device_info(packet) != 0) return std::nullopt;
    // The reply also carries the output technology at byte 24. It must match what the path query
    // reported for the same target.
    EXPECT_EQ(u32_at(packet, 24), t.output_technology);
    return base::from_utf16(base::utf16le_units(std::span(packet).subspan(kTargetNamePathAt, 256)));
}

TEST(LinuxDisplayConfig, ConnectorsArePathsAndTheirNamesLeadToTheEdid) {
    LinuxPlatform laptop(committed_sys_root("laptop-edp"));
    Platform p = laptop.platform();
    const auto active = query(p, kQdcOnlyActivePaths);
    ASSERT_EQ(active.paths.size(), 1u);
    EXPECT_TRUE(active.modes.empty());  // the fixture has no device node to ask for modes
    const auto& target = active.paths[0].target_info;
    EXPECT_EQ(target.output_technology, kOutputTechnologyDisplayPortEmbedded);
    EXPECT_EQ(target.target_available, 1);
    // With no modes listed, the source points at no mode entry.
    EXPECT_EQ(active.paths[0].source_info.mode_info_idx, kPathModeIdxInvalid);
    const auto path = target_path(p, target);
    EXPECT_EQ(path, "\\\\?\\DISPLAY#BOE0985#card0-eDP-1#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}");

    const auto all = query(p, kQdcAllPaths);
    ASSERT_EQ(all.paths.size(), 3u);  // in name order: DP-1, HDMI-A-1, eDP-1
    EXPECT_EQ(all.paths[0].target_info.output_technology, kOutputTechnologyDisplayPortExternal);
    // DP-1 is among all paths but is not available.
    EXPECT_EQ(all.paths[0].target_info.target_available, 0);
    EXPECT_EQ(all.paths[1].target_info.output_technology, kOutputTechnologyHdmi);
    // The eDP connector, last in name order, gives the same device path as the one active path.
    EXPECT_EQ(target_path(p, all.paths[2].target_info), path);

    // The monitor's key holds the connector's bytes, whatever the case of the path.
    const auto edid = laptop.root.read_bytes("/sys/class/drm/card0-eDP-1/edid", 65536).value();
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    const char16_t* key = u"system\\currentcontrolset\\enum\\DISPLAY\\boe0985\\CARD0-EDP-1\\Device Parameters";
    // A call with no data buffer returns the value's size, so the second call gets a buffer of
    // exactly that length.
    ASSERT_EQ(p.registry.get_value(kHkeyLocalMachine, key, u"EDID", kRrfRtAny, &type, nullptr, &size), 0);
    EXPECT_EQ(type, kRegBinary);
    std::vector<std::uint8_t> value(size);
    ASSERT_EQ(p.registry.get_value(kHkeyLocalMachine, key, u"EDID", kRrfRtAny, &type, value.data(), &size), 0);
    EXPECT_EQ(value, edid);
    // A disconnected connector has no monitor key; another model is no key either.
    EXPECT_NE(p.registry.get_value(
                  kHkeyLocalMachine,
                  u"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\Default_Monitor\\card0-HDMI-A-1\\Device Parameters",
                  u"EDID", kRrfRtAny, &type, nullptr, &size),
              0);
    // The model part must match: the same connector under another model's name gives no value.
    EXPECT_NE(p.registry.get_value(kHkeyLocalMachine,
                                   u"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\AUO15A7\\card0-eDP-1\\Device Parameters",
                                   u"EDID", kRrfRtAny, &type, nullptr, &size),
              0);
    // The monitors' keys can be walked.
    RegKey display = 0;
    ASSERT_EQ(
        p.registry.open_key(kHkeyLocalMachine, u"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY", 0, kKeyRead, &display), 0);
    // enum_key takes the buffer's capacity in len and writes the name's length back, so len is
    // reset before each call.
    char16_t name[64];
    std::uint32_t len = 64;
    ASSERT_EQ(p.registry.enum_key(display, 0, name, &len), 0);
    EXPECT_EQ(std::u16string(name, len), u"BOE0985");
    len = 64;
    // BOE0985 is the only key, so index 1 is past the end.
    EXPECT_NE(p.registry.enum_key(display, 1, name, &len), 0);
    p.registry.close_key(display);
    EXPECT_EQ(laptop.open_handles(), "");
}

TEST(LinuxDisplayConfig, RefusedRequests) {
    LinuxPlatform laptop(committed_sys_root("laptop-edp"));
    Platform p = laptop.platform();
    std::uint32_t n_paths = 0;
    std::uint32_t n_modes = 0;
    // Neither path flag, and both flags together, are each refused with 87; a request must choose
    // exactly one of the two.
    EXPECT_EQ(p.display.get_display_config_buffer_sizes(0, &n_paths, &n_modes), 87);
    EXPECT_EQ(p.display.get_display_config_buffer_sizes(kQdcAllPaths | kQdcOnlyActivePaths, &n_paths, &n_modes), 87);
    // Arrays smaller than the paths are refused, as when a screen was plugged in meanwhile.
    std::vector<DisplayConfigPathInfo> paths(2);
    std::vector<DisplayConfigModeInfo> modes(1);
    n_paths = 2;
    n_modes = 1;
    // The fixture has three connectors, so arrays for two are too small and the call returns 122.
    EXPECT_EQ(p.display.query_display_config(kQdcAllPaths, &n_paths, paths.data(), &n_modes, modes.data()), 122);

    // The size field says 400 while the buffer is 420 bytes long, so the header and the buffer
    // disagree.
    std::vector<std::uint8_t> packet = u32s({kDeviceInfoGetTargetName, 400, 1, 0, 2});
    packet.resize(kTargetNameSize);
    EXPECT_EQ(p.display.display_config_get_device_info(packet), 87);  // wrong size field
    // Type 1 with an 84-byte packet is a request the backend does not answer.
    std::vector<std::uint8_t> other = u32s({1, 84, 1, 0, 2});
    other.resize(84);
    EXPECT_EQ(p.display.display_config_get_device_info(other), 50);  // a source name: not answered
    // Target id 9 names no connector, so an otherwise valid packet is refused.
    packet = u32s({kDeviceInfoGetTargetName, kTargetNameSize, 1, 0, 9});
    packet.resize(kTargetNameSize);
    EXPECT_EQ(p.display.display_config_get_device_info(packet), 87);  // no such target
}

TEST(DrmModes, RefreshAsAFraction) {
    struct Case {
        std::uint32_t clock, h_total, v_total, v_scan;
        bool interlaced, double_scan;
        double hz;
    } cases[] = {
        {148500, 2200, 1125, 0, false, false, 60.0},
        {570870, 2720, 1650, 0, false, false, 127.2},  // not a round rate
        {74250, 2200, 1125, 0, true, false, 60.0},     // fields of an interlaced mode
        {25175, 800, 525, 0, false, true, 29.97},
        {25175, 800, 525, 2, false, false, 29.97},
        {4'000'000, 1000, 3, 0, false, false, 1333333.3},
    };
    // The rate is the clock in kHz times 1000 over h_total times v_total: 148500000 / (2200 *
    // 1125) = 60 Hz. Interlacing doubles it, so 74250 kHz gives 30 frames and 60 fields. Double
    // scan or a v_scan of 2 halves it, from 59.94 to 29.97. Each check allows a relative error of
    // 0.1%.
    for (const auto& c : cases) {
        ActiveMode m;
        mode_refresh(c.clock, c.h_total, c.v_total, c.v_scan, c.interlaced, c.double_scan, &m);
        // A zero denominator marks an unknown rate, so each valid case must produce a non-zero
        // one.
        ASSERT_NE(m.refresh_denominator, 0u);
        EXPECT_NEAR(double(m.refresh_numerator) / m.refresh_denominator, c.hz, c.hz * 1e-3) << c.clock;
    }
    // A zero clock or a zero horizontal total gives no rate. The denominator is cleared even
    // though the mode starts out with non-zero fields.
    for (const auto& [clock, total] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2200}, {148500, 0}, {4'000'000, 0}}) {
        ActiveMode none{1, 1, 7, 7};
        mode_refresh(clock, total, 1, 0, false, false, &none);
        EXPECT_EQ(none.refresh_denominator, 0u);
    }
    // A 4 GHz clock over a 1 by 1 total, doubled by interlacing, is also refused.
    ActiveMode absurd;
    mode_refresh(4'000'000, 1, 1, 0, true, false, &absurd);  // 8e9 frames a second
    EXPECT_EQ(absurd.refresh_denominator, 0u);
}

// ---- batteries ------------------------------------------------------------------------------

struct OpenBattery {
    Platform p;
    Handle h;
};

// Issues one control request, then trims out to the reported byte count or empties it on failure,
// so callers see only bytes the call said it wrote.
bool ask(Platform& p, Handle h, std::uint32_t code, const std::vector<std::uint8_t>& in,
         std::vector<std::uint8_t>& out) {
    std::uint32_t returned = 0;
    const bool ok = p.files.device_io_control(h, code, in, out, &returned);
    out.resize(ok ? returned : 0);
    return ok;
}

// Lists battery interfaces by index until enumeration fails. Each interface's detail is read into
// a 512-byte buffer, and the device path is decoded from byte 4 on, after the leading 32-bit
// field.
std::vector<std::string> battery_paths(Platform& p) {
    std::vector<std::string> paths;
    const DevInfoSet set =
        p.setup.get_class_devs(&kGuidDevclassBattery, nullptr, kDigcfPresent | kDigcfDeviceInterface);
    for (std::uint32_t i = 0;; ++i) {
        DeviceInterfaceData data{};
        data.cb_size = kDeviceInterfaceDataSize;
        if (!p.setup.enum_device_interfaces(set, kGuidDevclassBattery, i, &data)) break;
        std::vector<std::uint8_t> detail(512);
        detail[0] = 8;
        EXPECT_TRUE(p.setup.get_device_interface_detail(set, data, detail, nullptr, nullptr));
        paths.push_back(base::from_utf16(base::utf16le_units(std::span(detail).subspan(4))));
    }
    p.setup.destroy_device_info_list(set);
    return paths;
}

TEST(LinuxBatteries, SystemBatteriesAnswerTheBatteryRequests) {
    LinuxPlatform laptop(committed_sys_root("laptop-edp"));
    Platform p = laptop.platform();
    const auto paths = battery_paths(p);  // the mouse's battery is no system battery
    ASSERT_EQ(paths, (std::vector<std::string>{"\\\\?\\ACPI#PNP0C0A#BAT0#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}"}));

    // This path is in a different case from the listed one, so battery paths must match without
    // regard to case.
    const Handle h = p.files.create_file(u"\\\\?\\acpi#pnp0c0a#bat0#{72631E54-78A4-11D0-BCF7-00AA00B7B32A}",
                                         kGenericRead | kGenericWrite, 3, kOpenExisting, kFileAttributeNormal);
    ASSERT_NE(h, kInvalidHandle);
    std::vector<std::uint8_t> out(4);
    // The tag request carries one 32-bit zero. The returned tag must be non-zero and goes with
    // every later request.
    ASSERT_TRUE(ask(p, h, kIoctlBatteryQueryTag, u32s({0}), out));
    const std::uint32_t tag = u32_at(out, 0);
    EXPECT_NE(tag, 0u);

    out.assign(36, 0);
    // The information level answers with a 36-byte record: capabilities at byte 0, the chemistry's
    // four characters at 8, designed capacity at 12, full-charge capacity at 16 and cycle count at
    // 32.
    ASSERT_TRUE(ask(p, h, kIoctlBatteryQueryInformation, u32s({tag, kBatteryInformationLevel, 0}), out));
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(u32_at(out, 0), kBatterySystemBattery);
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "LION");
    EXPECT_EQ(u32_at(out, 12), 57000u);
    EXPECT_EQ(u32_at(out, 16), 48000u);
    EXPECT_EQ(u32_at(out, 32), 120u);

    out.assign(256, 0);
    ASSERT_TRUE(ask(p, h, kIoctlBatteryQueryInformation, u32s({tag, kBatteryDeviceNameLevel, 0}), out));
    EXPECT_EQ(out.size(), 22u);  // ten units and the terminator
    EXPECT_EQ(base::from_utf16(base::utf16le_units(out)), "DELL 5YHR4");

    // The status, in one buffer both ways.
    std::vector<std::uint8_t> both = u32s({tag, 0, 0, 0, 0});
    std::uint32_t returned = 0;
    // The 20-byte request and the 16-byte reply share one buffer, so the tag must be taken before
    // the status is written over it.
    ASSERT_TRUE(p.files.device_io_control(h, kIoctlBatteryQueryStatus, both, std::span(both).first(16), &returned));
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(u32_at(both, 0), kBatteryDischarging);  // on battery: the adapter is offline
    // The fields are capacity then voltage; the rate at byte 12 is signed and negative while
    // discharging.
    EXPECT_EQ(u32_at(both, 4), 36000u);
    EXPECT_EQ(u32_at(both, 8), 12100u);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(both, 12)), -9500);

    struct Refusal {
        const char* label;
        std::uint32_t code;
        std::vector<std::uint8_t> in;
        std::size_t out_size;
        std::uint32_t error;
    } refusals[] = {
        {"short tag request", kIoctlBatteryQueryTag, {0, 0}, 4, kErrorInvalidParameter},
        {"tag into 2 bytes", kIoctlBatteryQueryTag, u32s({0}), 2, kErrorInsufficientBuffer},
        {"information into 35 bytes", kIoctlBatteryQueryInformation, u32s({tag, 0, 0}), 35, kErrorInsufficientBuffer},
        {"text into 4 bytes", kIoctlBatteryQueryInformation, u32s({tag, kBatteryDeviceNameLevel, 0}), 4,
         kErrorInsufficientBuffer},
        {"another battery's tag", kIoctlBatteryQueryInformation, u32s({tag + 1, 0, 0}), 36, kErrorFileNotFound},
        {"a level it cannot answer", kIoctlBatteryQueryInformation, u32s({tag, 2, 0}), 36, kErrorInvalidFunction},
        {"short information request", kIoctlBatteryQueryInformation, u32s({tag, 0}), 36, kErrorInvalidParameter},
        {"short status request", kIoctlBatteryQueryStatus, u32s({tag}), 16, kErrorInvalidParameter},
        {"status with another tag", kIoctlBatteryQueryStatus, u32s({tag ^ 1, 0, 0, 0, 0}), 16, kErrorFileNotFound},
        {"a storage request", kIoctlStorageGetDeviceNumber, {}, 12, kErrorInvalidFunction},
    };
    // Each refused request must fail, set its error, zero the returned count (which starts at 99)
    // and leave the 0xAA-filled reply untouched.
    for (const auto& r : refusals) {
        std::vector<std::uint8_t> reply(r.out_size, 0xAA);
        std::uint32_t n = 99;
        EXPECT_FALSE(p.files.device_io_control(h, r.code, r.in, reply, &n)) << r.label;
        EXPECT_EQ(get_last_error(), r.error) << r.label;
        EXPECT_EQ(n, 0u) << r.label;
        EXPECT_EQ(reply, std::vector<std::uint8_t>(r.out_size, 0xAA)) << r.label << ": written on failure";
    }
    // The open battery is the only handle, and closing it leaves none.
    EXPECT_EQ(laptop.open_handles(), "files: 1");
    EXPECT_TRUE(p.files.close_handle(h));
    EXPECT_EQ(laptop.open_handles(), "");

    // Paths of batteries that are not there, or of a device's own battery, do not open.
    for (const char16_t* path : {u"\\\\?\\ACPI#PNP0C0A#BAT1#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}",
                                 u"\\\\?\\ACPI#PNP0C0A#hidpp_battery_0#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}",
                                 u"\\\\?\\ACPI#PNP0C0A#..#BAT0#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}"}) {
        // A battery that does not exist, a device's own battery and a path stepping back with '..'
        // are each refused with file-not-found.
        EXPECT_EQ(p.files.create_file(path, kGenericRead, 3, kOpenExisting, 0), kInvalidHandle);
        EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    }
}

// Readings at the top of what the kernel's files hold: their products leave 64 bits. The
// design capacity and the rate are too large for the records' 32-bit fields and read as
// unknown; the capacities that fit are exact.
TEST(LinuxBatteries, ReadingsWhoseProductLeaves64BitsAreUnknown) {
    LinuxPlatform laptop(committed_sys_root("battery-overflow"));
    Platform p = laptop.platform();
    const Handle h = p.files.create_file(u"\\\\?\\ACPI#PNP0C0A#BAT0#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}",
                                         kGenericRead | kGenericWrite, 3, kOpenExisting, kFileAttributeNormal);
    ASSERT_NE(h, kInvalidHandle);
    std::vector<std::uint8_t> out(4);
    ASSERT_TRUE(ask(p, h, kIoctlBatteryQueryTag, u32s({0}), out));
    const std::uint32_t tag = u32_at(out, 0);

    out.assign(36, 0);
    ASSERT_TRUE(ask(p, h, kIoctlBatteryQueryInformation, u32s({tag, kBatteryInformationLevel, 0}), out));
    EXPECT_EQ(u32_at(out, 0), kBatterySystemBattery);     // charge readings with a voltage: mWh
    EXPECT_EQ(u32_at(out, 12), kBatteryUnknownCapacity);  // 4294967295 µAh at 4294967295 µV
    // 3,800,000 µAh times 4,294,967,295 µV is about 1.632e16; divided by 1e9 and truncated, that
    // gives 16,320,875 mWh.
    EXPECT_EQ(u32_at(out, 16), 16'320'875u);              // 3.8 Ah at the same voltage

    std::vector<std::uint8_t> both = u32s({tag, 0, 0, 0, 0});
    std::uint32_t returned = 0;
    ASSERT_TRUE(p.files.device_io_control(h, kIoctlBatteryQueryStatus, both, std::span(both).first(16), &returned));
    // Charging on line power; the remaining capacity below is converted and truncated the same
    // way.
    EXPECT_EQ(u32_at(both, 0), kBatteryPowerOnLine | kBatteryCharging);
    EXPECT_EQ(u32_at(both, 4), 8'160'437u);
    EXPECT_EQ(u32_at(both, 12), kBatteryUnknownRate);  // 4294967295 µA at 4294967295 µV
    p.files.close_handle(h);
}

// Where the 32-bit capacity field ends, and products far beyond 64 bits.
TEST(BatteryRecords, ChargeCapacityAtTheEdgeOfItsField) {
    struct Case {
        std::int64_t micro_ah;
        std::int64_t micro_v;
        std::uint32_t designed;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The conversion multiplies µAh by µV and divides by 1e9. 4,294,967,294 times 1e9 fits in 64
    // bits and gives 4,294,967,294 mWh. 4,294,967,295 would equal the unknown marker and so reads
    // as unknown. (2^40 - 1) squared is near 2^80, and kMax squared overflows as well.
    for (const Case& c : std::vector<Case>{
             {4'294'967'294, 1'000'000'000, 4'294'967'294u},           // the largest capacity the field carries
             {4'294'967'295, 1'000'000'000, kBatteryUnknownCapacity},  // the field's "unknown" itself
             {(std::int64_t{1} << 40) - 1, (std::int64_t{1} << 40) - 1, kBatteryUnknownCapacity},
             {kMax, kMax, kBatteryUnknownCapacity},
         }) {
        BatteryReadings r;
        r.charge_full_design = c.micro_ah;
        r.voltage_min_design = c.micro_v;
        EXPECT_EQ(u32_at(battery_information_record(r), 12), c.designed)
            << c.micro_ah << " µAh at " << c.micro_v << " µV";
    }
    BatteryReadings r;
    r.status = "Discharging";
    // The rate is current times voltage, so the most negative current at the largest voltage
    // overflows.
    r.current_now = std::numeric_limits<std::int64_t>::min();
    r.voltage_now = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(u32_at(battery_status_record(r, false), 12), kBatteryUnknownRate);
    r.current_now = -((std::int64_t{1} << 40) - 1);
    r.voltage_now = (std::int64_t{1} << 40) - 1;
    EXPECT_EQ(u32_at(battery_status_record(r, false), 12), kBatteryUnknownRate);
    // -2,000,000 µA times 12,000,000 µV over 1e9 gives -24,000 mW, and the sign is kept.
    r.current_now = -2'000'000;  // 2 A at 12 V
    r.voltage_now = 12'000'000;
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(battery_status_record(r, false), 12)), -24'000);
}

TEST(BatteryRecords, CapacitiesFromEnergyChargeOrRelative) {
    const auto info = [](const BatteryReadings& r) { return battery_information_record(r); };
    BatteryReadings energy;
    // Energy readings are in µWh and divide by 1000, so 57,000,000 becomes 57000 mWh without
    // needing any voltage.
    energy.energy_full_design = 57'000'000;
    energy.technology = "Li-ion";
    auto rec = info(energy);
    EXPECT_EQ(u32_at(rec, 12), 57000u);
    EXPECT_EQ(u32_at(rec, 16), kBatteryUnknownCapacity);  // energy_full missing
    EXPECT_EQ(u32_at(rec, 0), kBatterySystemBattery);

    BatteryReadings charge;
    charge.charge_full_design = 4'000'000;  // µAh
    charge.charge_full = 3'800'000;
    charge.voltage_min_design = 15'440'000;  // µV
    charge.cycle_count = -1;
    // 4,000,000 µAh times 15,440,000 µV over 1e9 is 61760 mWh, and 3,800,000 µAh gives 58672. A
    // cycle count of -1 reads as 0.
    rec = info(charge);
    EXPECT_EQ(u32_at(rec, 12), 61760u);
    EXPECT_EQ(u32_at(rec, 16), 58672u);
    EXPECT_EQ(u32_at(rec, 32), 0u);

    BatteryReadings no_voltage;
    no_voltage.charge_full_design = 4'000'000;
    rec = info(no_voltage);
    // With a charge but no design voltage, no mWh can be derived, and the capabilities mark the
    // capacities as relative.
    EXPECT_EQ(u32_at(rec, 0), kBatterySystemBattery | kBatteryCapacityRelative);

    BatteryReadings huge;
    // 2^50 µWh over 1000 is about 1.1e12 mWh, too large for 32 bits. The negative full-charge
    // reading is unknown too.
    huge.energy_full_design = std::int64_t{1} << 50;
    huge.energy_full = -5;
    rec = info(huge);
    EXPECT_EQ(u32_at(rec, 12), kBatteryUnknownCapacity);
    EXPECT_EQ(u32_at(rec, 16), kBatteryUnknownCapacity);

    // Each listed word maps to a code of up to four characters. "Unknown" and the empty word both
    // give an empty code.
    for (const auto& [word, chemistry] : std::vector<std::pair<const char*, const char*>>{{"Li-ion", "LION"},
                                                                                          {"Li-poly", "LiP"},
                                                                                          {"NiMH", "NiMH"},
                                                                                          {"NiCd", "NiCd"},
                                                                                          {"LiFe", "LiFe"},
                                                                                          {"LiMn", "LiMn"},
                                                                                          {"Unknown", ""},
                                                                                          {"", ""}}) {
        EXPECT_EQ(chemistry_of(word), chemistry) << word;
    }
}

TEST(BatteryRecords, StatusFromChargeAndCurrent) {
    BatteryReadings r;
    r.status = "Charging";
    r.charge_full = 3'800'000;
    r.charge_now = 1'900'000;
    r.voltage_min_design = 15'440'000;
    r.voltage_now = 16'200'000;
    r.current_now = 1'500'000;  // µA
    // Passing true adds kBatteryPowerOnLine alongside the charging state.
    auto rec = battery_status_record(r, true);
    EXPECT_EQ(u32_at(rec, 0), kBatteryPowerOnLine | kBatteryCharging);
    // Remaining capacity uses the design minimum voltage, not the present one: 1,900,000 µAh times
    // 15,440,000 µV over 1e9 is 29336 mWh. The voltage field is 16,200,000 µV as 16200 mV.
    EXPECT_EQ(u32_at(rec, 4), 29336u);
    EXPECT_EQ(u32_at(rec, 8), 16200u);
    // The rate uses the present voltage: 1,500,000 µA times 16,200,000 µV over 1e9 is 24300 mW,
    // positive while charging.
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(rec, 12)), 24300);

    BatteryReadings unknown;
    unknown.status = "Discharging";
    // With only a status, each figure reads as its unknown marker, and the voltage reads as all
    // ones.
    rec = battery_status_record(unknown, false);
    EXPECT_EQ(u32_at(rec, 0), kBatteryDischarging);
    EXPECT_EQ(u32_at(rec, 4), kBatteryUnknownCapacity);
    EXPECT_EQ(u32_at(rec, 8), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(rec, 12), kBatteryUnknownRate);

    BatteryReadings full;
    full.status = "Full";
    full.energy_full = 50'000'000;
    full.power_now = 0;
    rec = battery_status_record(full, true);
    // A full battery on line power is neither charging nor discharging. A power_now of 0 gives a
    // rate of 0 rather than unknown.
    EXPECT_EQ(u32_at(rec, 0), kBatteryPowerOnLine);
    EXPECT_EQ(u32_at(rec, 12), 0u);
}

// 36 of 48 Wh is 75%. Machines without a system battery report the no-battery flag and an unknown
// percent, with the line status still read.
TEST(LinuxPower, FromAdaptersAndBatteries) {
    struct Case {
        const char* root;
        std::uint8_t ac;
        std::uint8_t flag;
        std::uint8_t percent;
    } cases[] = {
        {"laptop-edp", kAcLineOffline, 1, 75},    // high: 36 of 48 Wh
        {"laptop-charge", kAcLineOnline, 8, 50},  // charging, from the capacity
        {"desktop", kAcLineOnline, kBatteryFlagNoSystemBattery, kBatteryPercentUnknown},
        {"small-laptop", kAcLineOnline, kBatteryFlagNoSystemBattery, kBatteryPercentUnknown},
    };
    for (const auto& c : cases) {
        LinuxPlatform machine(committed_sys_root(c.root));
        SystemPowerStatus s{};
        ASSERT_TRUE(machine.power.get_system_power_status(&s)) << c.root;
        EXPECT_EQ(s.ac_line_status, c.ac) << c.root;
        EXPECT_EQ(s.battery_flag, c.flag) << c.root;
        EXPECT_EQ(s.battery_life_percent, c.percent) << c.root;
    }
    SysTree low;
    // A battery with only a type and a capacity of 3 percent, and no adapter anywhere in the tree.
    low.file("/sys/class/power_supply/BAT1/type", "Battery\n").file("/sys/class/power_supply/BAT1/capacity", "3\n");
    LinuxPlatform machine(low.root());
    SystemPowerStatus s{};
    ASSERT_TRUE(machine.power.get_system_power_status(&s));
    EXPECT_EQ(s.ac_line_status, kAcLineUnknown);  // a battery and no adapter to ask
    EXPECT_EQ(s.battery_flag, 2 | 4);             // low and critical
}

}  // namespace
}  // namespace zorvan::win::linux_backend
