// The Linux backend hands device lists, opened devices and registry keys to the providers
// registered for them: each is reached with the caller's arguments and the root, and every
// handle it leads to is counted until closed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/wide.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::win::linux_backend {
namespace {

using zorvan::testing::SysTree;

// The registry path that the test battery's driver key is published under; the interface path in
// list() carries the same braced identifier.
constexpr const char16_t* kDriverKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{72631e54-78a4-11d0-bcf7-00aa00b7b32a}\\0000";

// Decodes the bytes as UTF-16LE after dropping the first `skip` bytes. The detail record is read
// with skip 4, to step past its cbSize field. Registry and property data are read with skip 0.
std::string text_of(const std::vector<std::uint8_t>& bytes, std::size_t skip = 0) {
    return base::from_utf16(base::utf16le_units(std::span(bytes).subspan(skip)));
}

// A battery class reading its one member's model under the root.
class TestBatteries final : public DeviceClassProvider {
public:
    // The counter is owned by the test and must outlive the provider, which only increments it
    // through the pointer.
    explicit TestBatteries(int* lists) : lists_(lists) {}
    // Both the setup class and the interface class are the battery GUID. That lets get_class_devs
    // with kDigcfDeviceInterface and enum_device_interfaces for kGuidDevclassBattery both reach
    // this provider.
    Guid setup_class() const override { return kGuidDevclassBattery; }
    std::optional<Guid> interface_class() const override { return kGuidDevclassBattery; }
    // Each call bumps the caller's counter, so the test can tell whether the platform asked this
    // provider at all. It returns two members: one with an interface, a description and a driver
    // key, and one that is only listed.
    std::vector<DeviceMember> list(const SysRoot& root) override {
        ++*lists_;
        DeviceMember battery;
        battery.interface_path = u"\\\\?\\acpi#pnp0c0a#1#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}";
        // Read through the root via the class link that the test builds. read_text drops the
        // trailing newline, so "5B10W13975\n" becomes the "5B10W13975" that the test expects back
        // as the description.
        battery.properties[kSpdrpDeviceDesc] =
            reg_sz(root.read_text("/sys/class/power_supply/BAT0/model_name").value());
        RegValues values;
        put_value(values, u"DriverVersion", reg_sz("6.1.0"));
        battery.driver_key = DeviceKey{kDriverKey, std::move(values)};
        // With no interface_path, this member is skipped when interfaces are enumerated. So index
        // 1 finds nothing even though the list has two members.
        DeviceMember listed_only;  // a member without an interface
        return {battery, listed_only};
    }

private:
    // Not owned by the provider.
    int* lists_;
};

// A device list comes from the provider whose class was asked for. Its members' paths, properties
// and driver keys reach the caller through SetupAPI-style calls, and the set and key handles are
// counted until closed.
TEST(LinuxRouting, DeviceListsAskTheProviderOfTheirClass) {
    SysTree tree;
    // The file sits under /sys/devices and is reached only through the /sys/class link, so the
    // provider's read depends on the root following that link.
    tree.file("/sys/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0/model_name", "5B10W13975\n")
        .link("/sys/class/power_supply/BAT0", "/sys/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0");
    int lists = 0;
    LinuxProviders providers;
    providers.device_classes.push_back(std::make_unique<TestBatteries>(&lists));
    // The platform takes ownership of the providers; p is the table of calls that routes to them.
    LinuxPlatform machine(tree.root(), std::move(providers));
    Platform p = machine.platform();

    // Another class is not the provider's: a valid list without members, and nothing read.
    const DevInfoSet displays = p.setup.get_class_devs(&kGuidDevclassDisplay, nullptr, kDigcfPresent);
    DevInfoData info;
    info.cb_size = kDevInfoDataSize;
    EXPECT_FALSE(p.setup.enum_device_info(displays, 0, &info));
    EXPECT_EQ(get_last_error(), kErrorNoMoreItems);
    EXPECT_EQ(lists, 0);
    EXPECT_TRUE(p.setup.destroy_device_info_list(displays));

    // The provider is asked once, when the set is made: the counter reads 1 before any
    // enumeration.
    const DevInfoSet set =
        p.setup.get_class_devs(&kGuidDevclassBattery, nullptr, kDigcfPresent | kDigcfDeviceInterface);
    ASSERT_NE(set, kInvalidHandle);
    EXPECT_EQ(lists, 1);
    DeviceInterfaceData data;
    data.cb_size = kDeviceInterfaceDataSize;
    ASSERT_TRUE(p.setup.enum_device_interfaces(set, kGuidDevclassBattery, 0, &data));
    EXPECT_FALSE(p.setup.enum_device_interfaces(set, kGuidDevclassBattery, 1, &data));  // the other has no interface
    EXPECT_EQ(get_last_error(), kErrorNoMoreItems);

    // Probe, then read the detail record: cbSize, then the path.
    std::uint32_t required = 0;
    // An empty buffer is a size probe: the call fails with kErrorInsufficientBuffer and only
    // writes the needed byte count into required.
    EXPECT_FALSE(p.setup.get_device_interface_detail(set, data, {}, &required, nullptr));
    EXPECT_EQ(get_last_error(), kErrorInsufficientBuffer);
    std::vector<std::uint8_t> detail(required);
    // Only the low byte of the cbSize field is written; the vector's remaining bytes are already
    // zero. The path follows at offset 4.
    detail[0] = kDeviceInterfaceDetailSize;
    DevInfoData device;
    // This call also fills `device`, whose class GUID names the battery class. The property and
    // key calls below pass that record.
    ASSERT_TRUE(p.setup.get_device_interface_detail(set, data, detail, &required, &device));
    EXPECT_EQ(text_of(detail, 4), "\\\\?\\acpi#pnp0c0a#1#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}");
    EXPECT_EQ(device.class_guid, kGuidDevclassBattery);

    std::uint32_t type = 0;
    std::vector<std::uint8_t> property(64);
    // The 64-byte buffer is larger than the text. required comes back as the bytes actually
    // written, so the vector is cut to that before decoding.
    ASSERT_TRUE(p.setup.get_device_registry_property(set, device, kSpdrpDeviceDesc, &type, property, &required));
    EXPECT_EQ(type, kRegSz);
    property.resize(required);
    EXPECT_EQ(text_of(property), "5B10W13975");
    // The member's properties hold only the description, so an unset property such as the hardware
    // ID fails with kErrorInvalidData.
    EXPECT_FALSE(p.setup.get_device_registry_property(set, device, kSpdrpHardwareId, &type, property, &required));
    EXPECT_EQ(get_last_error(), kErrorInvalidData);

    // The driver key opens in the registry and holds the member's values.
    const RegKey key = p.setup.open_dev_reg_key(set, device, kDicsFlagGlobal, 0, kDiregDrv, kKeyRead);
    ASSERT_NE(key, kInvalidHandle);
    // size is in-out: the buffer's capacity going in, and the bytes written coming back.
    std::uint32_t size = 64;
    std::vector<std::uint8_t> value(size);
    ASSERT_EQ(p.registry.get_value(key, nullptr, u"driverversion", kRrfRtRegSz, &type, value.data(), &size), 0);
    value.resize(size);
    EXPECT_EQ(text_of(value), "6.1.0");
    EXPECT_EQ(p.setup.open_dev_reg_key(set, device, kDicsFlagGlobal, 0, kDiregDev, kKeyRead), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorKeyDoesNotExist);

    // The display set was destroyed already, so one key and one set remain open. The report is
    // empty once both are closed.
    EXPECT_EQ(machine.open_handles(), "registry keys: 1, device sets: 1");
    EXPECT_EQ(p.registry.close_key(key), 0);
    EXPECT_TRUE(p.setup.destroy_device_info_list(set));
    EXPECT_EQ(machine.open_handles(), "");
}

// Records what reached it; answers control code 0x1234 by echoing the input reversed.
struct Seen {
    // The root folder the opener was handed, as a host path string.
    std::string root;
    // The path exactly as the caller wrote it, with its case kept.
    std::u16string path;
    std::uint32_t access = 0;
    // The control code of the last request, stored even when the request fails.
    std::uint32_t code = 0;
    // Set by the device's destructor, so the test can see that close_handle destroys the opened
    // device.
    bool closed = false;
};

// A device that answers only control code 0x1234. For that code it returns the input bytes in
// reverse order as the reply.
class EchoDevice final : public OpenedDevice {
public:
    explicit EchoDevice(Seen* seen) : seen_(seen) {}
    ~EchoDevice() override { seen_->closed = true; }
    bool device_io_control(std::uint32_t code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                           std::uint32_t* bytes_returned) override {
        seen_->code = code;
        // The code is stored before the checks, so rejected requests still show as seen. An output
        // buffer smaller than the input is refused before anything is written.
        if (code != 0x1234 || output.size() < input.size()) {
            set_last_error(code != 0x1234 ? kErrorInvalidFunction : kErrorInsufficientBuffer);
            return false;
        }
        // The reply is built in its own vector because the test passes one buffer as both input
        // and output. Copying straight from the reversed input into the output would overwrite
        // bytes still to be read. For example, {1,2,3} comes back as {3,2,1} with bytes_returned
        // 3.
        std::vector<std::uint8_t> reply(input.rbegin(), input.rend());
        std::copy(reply.begin(), reply.end(), output.begin());
        *bytes_returned = static_cast<std::uint32_t>(reply.size());
        return true;
    }

private:
    Seen* seen_;
};

class TestOpener final : public DeviceOpener {
public:
    explicit TestOpener(Seen* seen) : seen_(seen) {}
    // The path is lower-cased before the prefix check, so "\\\\.\\TESTDEVICE0" and
    // "\\\\.\\TestDevice9" are claimed, while "\\\\.\\PhysicalDrive0" is not.
    bool claims(std::u16string_view path) const override {
        return base::ascii_lower(path).starts_with(u"\\\\.\\testdevice");
    }
    // What reached the opener is recorded before it decides, so a refused open still shows its
    // root, path and access.
    SysResult<std::unique_ptr<OpenedDevice>> open(const SysRoot& root, const OpenRequest& request) override {
        seen_->root = root.root().string();
        seen_->path = std::u16string(request.path);
        seen_->access = request.desired_access;
        // This error becomes the last error of create_file, which then returns kInvalidHandle.
        if (request.path.ends_with(u"9")) return base::make_err(kErrorAccessDenied);
        return std::unique_ptr<OpenedDevice>(std::make_unique<EchoDevice>(seen_));
    }

private:
    Seen* seen_;
};

// A path is opened by the first opener that claims it. The opened device answers control requests
// for its handle until the handle is closed, and closing it destroys the device.
TEST(LinuxRouting, OpenedDevicesAnswerThroughTheirOpener) {
    SysTree tree;
    Seen seen;
    LinuxProviders providers;
    providers.devices.push_back(std::make_unique<TestOpener>(&seen));
    LinuxPlatform machine(tree.root(), std::move(providers));
    Platform p = machine.platform();

    // No opener claims this path, so the open fails with kErrorFileNotFound.
    EXPECT_EQ(p.files.create_file(u"\\\\.\\PhysicalDrive0", kGenericRead, kFileShareRead, kOpenExisting, 0),
              kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    EXPECT_EQ(p.files.create_file(u"\\\\.\\TestDevice9", 0, 0, kOpenExisting, 0), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);

    const Handle h = p.files.create_file(u"\\\\.\\TESTDEVICE0", kGenericRead | kGenericWrite,
                                         kFileShareRead | kFileShareWrite, kOpenExisting, kFileAttributeNormal);
    ASSERT_NE(h, kInvalidHandle);
    EXPECT_EQ(seen.root, tree.root().string());
    EXPECT_EQ(seen.path, u"\\\\.\\TESTDEVICE0");
    EXPECT_EQ(seen.access, kGenericRead | kGenericWrite);
    EXPECT_EQ(machine.open_handles(), "files: 1");

    // One buffer both ways, as the drive requests pass it.
    std::vector<std::uint8_t> buffer{1, 2, 3};
    std::uint32_t returned = 99;
    // The same vector serves as input and output, the case that EchoDevice's separate reply vector
    // handles.
    ASSERT_TRUE(p.files.device_io_control(h, 0x1234, buffer, buffer, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{3, 2, 1}));
    EXPECT_FALSE(p.files.device_io_control(h, 0x5678, buffer, buffer, &returned));
    EXPECT_EQ(get_last_error(), kErrorInvalidFunction);
    EXPECT_EQ(seen.code, 0x5678u);
    std::uint32_t read = 7;
    // The echo device takes no reads: read_file fails with kErrorInvalidFunction and resets the
    // count from 7 to 0.
    EXPECT_FALSE(p.files.read_file(h, buffer, &read));
    EXPECT_EQ(get_last_error(), kErrorInvalidFunction);
    EXPECT_EQ(read, 0u);

    EXPECT_FALSE(seen.closed);
    EXPECT_TRUE(p.files.close_handle(h));
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(machine.open_handles(), "");
    // Once closed, the handle is unknown. A second close and any request on it both fail with
    // kErrorInvalidHandle without reaching the device.
    EXPECT_FALSE(p.files.close_handle(h));
    EXPECT_EQ(get_last_error(), kErrorInvalidHandle);
    EXPECT_FALSE(p.files.device_io_control(h, 0x1234, buffer, buffer, &returned));
    EXPECT_EQ(get_last_error(), kErrorInvalidHandle);
}

// The processor keys: one per logical processor listed in /sys/devices/system/cpu/online.
class TestProcessors final : public RegistryValueProvider {
public:
    explicit TestProcessors(std::vector<std::u16string>* asked) : asked_(asked) {}
    // Registry paths under this prefix are handed to this provider with the rest of the path as
    // `below`.
    std::u16string prefix() const override { return u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor"; }
    // Every lookup is recorded. An empty `below` is the prefix key itself, which exists with no
    // values. "0" holds the processor's values, and any other name gives nullopt, so that key does
    // not exist.
    std::optional<RegValues> key(const SysRoot& root, std::u16string_view below) override {
        asked_->emplace_back(below);
        if (below.empty()) return RegValues{};
        if (below != u"0") return std::nullopt;
        RegValues values;
        // read_text trims the trailing newline, so the name reads "Test CPU @ 2.40GHz".
        put_value(values, u"ProcessorNameString", reg_sz(root.read_text("/proc/model").value()));
        put_value(values, u"~MHz", reg_dword(2400));
        return values;
    }
    // Only the prefix key has a subkey, "0"; the keys below it have none.
    std::vector<std::u16string> subkeys(const SysRoot&, std::u16string_view below) override {
        return below.empty() ? std::vector<std::u16string>{u"0"} : std::vector<std::u16string>{};
    }

private:
    std::vector<std::u16string>* asked_;
};

// Registry reads under a provider's prefix are answered by that provider's key() and subkeys(),
// whether they are asked with a full path or through an opened key.
TEST(LinuxRouting, RegistryKeysComeFromTheirProvider) {
    SysTree tree;
    tree.file("/proc/model", "Test CPU @ 2.40GHz\n");
    std::vector<std::u16string> asked;
    LinuxProviders providers;
    providers.registry_values.push_back(std::make_unique<TestProcessors>(&asked));
    LinuxPlatform machine(tree.root(), std::move(providers));
    Platform p = machine.platform();

    std::uint32_t type = 0, size = 4;
    std::uint8_t mhz[4] = {};
    // This path differs from the prefix in case, has a doubled separator and ends in a separator.
    // The provider still sees "0", so the prefix is matched without regard to case and empty path
    // parts are dropped.
    ASSERT_EQ(p.registry.get_value(kHkeyLocalMachine, u"hardware\\description\\SYSTEM\\CentralProcessor\\\\0\\",
                                   u"~mhz", kRrfRtRegDword, &type, mhz, &size),
              0);
    EXPECT_EQ(type, kRegDword);
    // The dword is stored little-endian; 2400 fits in the low two bytes, so bytes 2 and 3 play no
    // part.
    EXPECT_EQ(mhz[0] | mhz[1] << 8, 2400);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), u"0");
    // The type filter and the missing value answer as the registry does.
    EXPECT_EQ(p.registry.get_value(kHkeyLocalMachine, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"~MHz",
                                   kRrfRtRegSz, &type, nullptr, &size),
              static_cast<std::int32_t>(kErrorUnsupportedType));
    EXPECT_EQ(p.registry.get_value(kHkeyLocalMachine, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\1", u"~MHz",
                                   kRrfRtAny, &type, nullptr, &size),
              static_cast<std::int32_t>(kErrorFileNotFound));
    // Only HKEY_LOCAL_MACHINE is routed to this provider; the same path under HKEY_CURRENT_USER is
    // not found.
    EXPECT_EQ(p.registry.get_value(kHkeyCurrentUser, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"~MHz",
                                   kRrfRtAny, &type, nullptr, &size),
              static_cast<std::int32_t>(kErrorFileNotFound));

    // Opened and enumerated below the prefix.
    RegKey processors = 0;
    // Opening the prefix key itself calls key() with an empty `below`, which gives an empty value
    // set.
    ASSERT_EQ(p.registry.open_key(kHkeyLocalMachine, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor", 0, kKeyRead,
                                  &processors),
              0);
    char16_t name[8];
    // length is in-out, counted in characters: the buffer's size going in, the name's length
    // coming back.
    std::uint32_t length = 8;
    ASSERT_EQ(p.registry.enum_key(processors, 0, name, &length), 0);
    EXPECT_EQ(std::u16string(name, length), u"0");
    length = 8;
    // subkeys() gives one name, so index 1 is past the end.
    EXPECT_EQ(p.registry.enum_key(processors, 1, name, &length), static_cast<std::int32_t>(kErrorNoMoreItems));
    size = 64;
    std::vector<std::uint8_t> text(size);
    // The subkey "0" is looked up relative to the opened key, not from the hive root.
    ASSERT_EQ(p.registry.get_value(processors, u"0", u"ProcessorNameString", kRrfRtRegSz, &type, text.data(), &size),
              0);
    text.resize(size);
    EXPECT_EQ(text_of(text), "Test CPU @ 2.40GHz");
    EXPECT_EQ(machine.open_handles(), "registry keys: 1");
    EXPECT_EQ(p.registry.close_key(processors), 0);
    EXPECT_EQ(machine.open_handles(), "");
}

}  // namespace
}  // namespace zorvan::win::linux_backend
