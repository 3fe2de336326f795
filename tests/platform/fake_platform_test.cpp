// The fake backend behaves like the Windows calls it stands in for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_platform.hpp"

namespace zorvan::win::fake {
namespace {

constexpr const char* kKey = "SOFTWARE\\Zorvan\\Test";

// Key paths and value names match regardless of case, as the lowercase and uppercase lookup below
// shows.
TEST(FakeRegistry, ProbeThenReadAndMoreData) {
    FakeRegistry reg;
    reg.set_string(kHkeyLocalMachine, kKey, "Name", "abc");
    std::uint32_t type = 0, size = 0;
    // Null data with a size pointer is the probe: it fills the type and the byte size the value
    // needs.
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, u"software\\ZORVAN\\test", u"name", kRrfRtAny, &type, nullptr, &size),
              0);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 8u);  // three units and the terminator

    // Four bytes is half of the 8 needed, so the read fails with MoreData and small_size is raised
    // to 8.
    std::vector<std::uint8_t> small(4);
    std::uint32_t small_size = 4;
    EXPECT_EQ(reg.get_value(kHkeyLocalMachine, u"SOFTWARE\\Zorvan\\Test", u"Name", kRrfRtAny, &type, small.data(),
                            &small_size),
              static_cast<std::int32_t>(kErrorMoreData));
    EXPECT_EQ(small_size, 8u);

    std::vector<std::uint8_t> data(8);
    ASSERT_EQ(
        reg.get_value(kHkeyLocalMachine, u"SOFTWARE\\Zorvan\\Test", u"Name", kRrfRtAny, &type, data.data(), &size), 0);
    // The text is stored as UTF-16 little-endian units: each of 'a', 'b' and 'c' is followed by a
    // 0 byte, then a 0 unit ends it.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
}

TEST(FakeRegistry, MissingKeysValuesAndTypeFilter) {
    FakeRegistry reg;
    reg.set_dword(kHkeyLocalMachine, kKey, "Count", 7);
    std::uint32_t size = 0;
    struct Case {
        const char16_t* subkey;
        const char16_t* value;
        std::uint32_t flags;
        std::int32_t status;
    } cases[] = {
        {u"SOFTWARE\\Zorvan\\Test", u"Count", kRrfRtAny, 0},
        {u"SOFTWARE\\Zorvan\\Other", u"Count", kRrfRtAny, 2},
        {u"SOFTWARE\\Zorvan\\Test", u"Missing", kRrfRtAny, 2},
        {u"SOFTWARE\\Zorvan\\Test", u"Count", kRrfRtRegSz, static_cast<std::int32_t>(kErrorUnsupportedType)},
        {u"SOFTWARE\\Zorvan\\Test", u"Count", kRrfRtRegDword, 0},
        {u"SOFTWARE\\Zorvan\\Test", u"Count", 0, 87},
    };
    for (const auto& c : cases) {
        // Only the status is compared; 2 is the Windows file-not-found code and 87 invalid
        // parameter, which flags with no type bit give.
        EXPECT_EQ(reg.get_value(kHkeyLocalMachine, c.subkey, c.value, c.flags, nullptr, nullptr, &size), c.status);
    }
    // A value under HKCU with the same path is another value.
    EXPECT_EQ(reg.get_value(kHkeyCurrentUser, u"SOFTWARE\\Zorvan\\Test", u"Count", kRrfRtAny, nullptr, nullptr, &size),
              2);
}

TEST(FakeRegistry, ValueThatGrowsBetweenProbeAndRead) {
    FakeRegistry reg;
    reg.set_string(kHkeyLocalMachine, kKey, "Name", "ab");
    // Calls are counted from 0, so call 1 is the read after the probe, and the value grows between
    // the two.
    reg.set_before_get_value([&reg](std::size_t call) {
        if (call == 1) reg.set_string(kHkeyLocalMachine, kKey, "Name", "abcdef");
    });
    std::uint32_t size = 0;
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, u"SOFTWARE\\Zorvan\\Test", u"Name", kRrfRtAny, nullptr, nullptr, &size),
              0);
    std::vector<std::uint8_t> data(size);
    EXPECT_EQ(
        reg.get_value(kHkeyLocalMachine, u"SOFTWARE\\Zorvan\\Test", u"Name", kRrfRtAny, nullptr, data.data(), &size),
        static_cast<std::int32_t>(kErrorMoreData));
    // 14 bytes is "abcdef" as six UTF-16 units plus the 0 unit, against the 6 bytes the probe
    // reported for "ab".
    EXPECT_EQ(size, 14u);
}

TEST(FakeRegistry, OpenEnumAndCloseKeys) {
    FakeRegistry reg;
    reg.add_key(kHkeyLocalMachine, "HARDWARE\\Cpu\\0");
    reg.add_key(kHkeyLocalMachine, "HARDWARE\\Cpu\\LongerName");
    // An empty value name sets the key's default value.
    reg.set_string(kHkeyLocalMachine, "HARDWARE\\Cpu\\0", "", "default");
    RegKey key = 0;
    ASSERT_EQ(reg.open_key(kHkeyLocalMachine, u"HARDWARE\\Cpu", 0, kKeyRead, &key), 0);
    // Each successful open_key adds one open handle and each close_key removes one.
    EXPECT_EQ(reg.open_handles().total(), 1u);

    char16_t name[32];
    std::uint32_t len = 32;
    ASSERT_EQ(reg.enum_key(key, 0, name, &len), 0);
    // len comes back as the name's length in units, without the terminator.
    EXPECT_EQ(std::u16string(name, len), u"0");
    len = 5;  // "LongerName" needs 11 units
    EXPECT_EQ(reg.enum_key(key, 1, name, &len), static_cast<std::int32_t>(kErrorMoreData));
    len = 32;
    // An index past the last subkey ends the enumeration with NoMoreItems.
    EXPECT_EQ(reg.enum_key(key, 2, name, &len), static_cast<std::int32_t>(kErrorNoMoreItems));

    // A null subkey reads under the opened key itself; an empty value name is the default value.
    RegKey sub = 0;
    ASSERT_EQ(reg.open_key(key, u"0", 0, kKeyRead, &sub), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(reg.get_value(sub, nullptr, u"", kRrfRtAny, nullptr, nullptr, &size), 0);
    // 16 bytes is "default" as seven UTF-16 units plus the 0 unit.
    EXPECT_EQ(size, 16u);

    EXPECT_EQ(reg.close_key(sub), 0);
    EXPECT_EQ(reg.close_key(key), 0);
    // A second close of the same handle is refused; the count below reaches 0 only because both
    // opened keys were closed.
    EXPECT_EQ(reg.close_key(key), static_cast<std::int32_t>(kErrorInvalidHandle));
    EXPECT_EQ(reg.open_handles().total(), 0u);
}

TEST(FakeDeviceSetup, InterfaceDetailFailsWhenThePathDoesNotFit) {
    FakePlatform fp;
    // The path, once its escapes are resolved, is 28 units long.
    fp.setup.add_interface(kGuidDevclassBattery, "\\\\?\\acpi#pnp0c0a#1#{battery}");
    Platform p = fp.platform();
    DevInfoSet set = p.setup.get_class_devs(&kGuidDevclassBattery, nullptr, kDigcfPresent | kDigcfDeviceInterface);
    ASSERT_NE(set, kInvalidHandle);
    DeviceInterfaceData data;
    // cb_size is set to the structure's size before the call, as the Windows calls expect.
    data.cb_size = kDeviceInterfaceDataSize;
    ASSERT_TRUE(p.setup.enum_device_interfaces(set, kGuidDevclassBattery, 0, &data));
    EXPECT_FALSE(p.setup.enum_device_interfaces(set, kGuidDevclassBattery, 1, &data));
    EXPECT_EQ(get_last_error(), kErrorNoMoreItems);

    std::vector<std::uint8_t> small(20, 0);
    // The first byte carries the detail structure's cb_size, and the path follows at offset 4.
    small[0] = kDeviceInterfaceDetailSize;
    std::uint32_t required = 0;
    EXPECT_FALSE(p.setup.get_device_interface_detail(set, data, small, &required, nullptr));
    EXPECT_EQ(get_last_error(), kErrorInsufficientBuffer);
    // A 4-byte header plus 28 path units and the 0 unit at 2 bytes each: 4 + 29 * 2 = 62, more
    // than the 20 bytes offered.
    EXPECT_EQ(required, 4u + (28u + 1u) * 2u);

    std::vector<std::uint8_t> detail(2048, 0);
    detail[0] = kDeviceInterfaceDetailSize;
    ASSERT_TRUE(p.setup.get_device_interface_detail(set, data, detail, nullptr, nullptr));
    EXPECT_EQ(detail[4], '\\');
    // Unit 27 is the closing brace, the path's last character, and unit 28 is the terminator.
    EXPECT_EQ(detail[4 + 2 * 27], '}');
    EXPECT_EQ(detail[4 + 2 * 28], 0);

    // The device-info set counts as open until destroy_device_info_list frees it.
    EXPECT_EQ(fp.open_handles(), "device sets: 1");
    EXPECT_TRUE(p.setup.destroy_device_info_list(set));
    EXPECT_EQ(fp.open_handles(), "");
}

TEST(FakeDeviceSetup, DriverKeyOpensInTheFakeRegistry) {
    FakePlatform fp;
    FakeDevNode gpu;
    // The hardware id is a multi-string property, and driver_key names the registry path that the
    // device's driver key opens.
    gpu.multi_text(kSpdrpHardwareId, {"PCI\\VEN_10DE&DEV_2520", "PCI\\VEN_10DE"}).driver_key =
        "SYSTEM\\Class\\{display}\\0000";
    fp.setup.add_device(kGuidDevclassDisplay, gpu);
    fp.registry.set_string(kHkeyLocalMachine, "SYSTEM\\Class\\{display}\\0000", "DriverVersion", "31.0");
    Platform p = fp.platform();
    DevInfoSet set = p.setup.get_class_devs(&kGuidDevclassDisplay, nullptr, kDigcfPresent);
    DevInfoData dev;
    dev.cb_size = kDevInfoDataSize;
    ASSERT_TRUE(p.setup.enum_device_info(set, 0, &dev));
    std::uint32_t type = 0;
    std::vector<std::uint8_t> buf(2048);
    ASSERT_TRUE(p.setup.get_device_registry_property(set, dev, kSpdrpHardwareId, &type, buf, nullptr));
    EXPECT_EQ(type, kRegMultiSz);
    // A property the node was never given fails with InvalidData.
    EXPECT_FALSE(p.setup.get_device_registry_property(set, dev, kSpdrpDeviceDesc, &type, buf, nullptr));
    EXPECT_EQ(get_last_error(), kErrorInvalidData);

    // The returned key points into fp.registry at driver_key's path, so DriverVersion is read
    // through p.registry; it must be closed like any key.
    RegKey key = p.setup.open_dev_reg_key(set, dev, kDicsFlagGlobal, 0, kDiregDrv, kKeyRead);
    ASSERT_NE(key, kInvalidHandle);
    std::uint32_t size = 0;
    EXPECT_EQ(p.registry.get_value(key, nullptr, u"DriverVersion", kRrfRtAny, &type, nullptr, &size), 0);
    EXPECT_EQ(p.registry.close_key(key), 0);
    EXPECT_TRUE(p.setup.destroy_device_info_list(set));
    EXPECT_EQ(fp.open_handles(), "");
}

TEST(FakeFiles, RepliesPerControlCodeAndCountsHandles) {
    FakePlatform fp;
    // Each control code gets a fixed reply, a fixed error, or a handler that sees the input bytes.
    fp.files.add_device("\\\\.\\PhysicalDrive0")
        .reply(kIoctlStorageGetDeviceNumber, {7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})
        .fail(kIoctlAtaPassThrough, kErrorAccessDenied)
        .on(kIoctlStorageQueryProperty, [](std::span<const std::uint8_t> in) {
            // Echoes the query's property id, read before the shared buffer is overwritten.
            return IoctlReply{0, std::vector<std::uint8_t>(in.begin(), in.begin() + 4)};
        });
    // open_error makes create_file fail for this device with that code.
    fp.files.add_device("\\\\.\\PhysicalDrive1").open_error = kErrorAccessDenied;
    Platform p = fp.platform();

    // A path with no added device fails with file-not-found.
    EXPECT_EQ(p.files.create_file(u"\\\\.\\PhysicalDrive2", 0, 3, kOpenExisting, kFileAttributeNormal), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    EXPECT_EQ(p.files.create_file(u"\\\\.\\PhysicalDrive1", 0, 3, kOpenExisting, kFileAttributeNormal), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);

    // The lowercase path still opens PhysicalDrive0, so device paths match regardless of case.
    Handle h = p.files.create_file(u"\\\\.\\physicaldrive0", 0, 3, kOpenExisting, kFileAttributeNormal);
    ASSERT_NE(h, kInvalidHandle);
    std::vector<std::uint8_t> out(12);
    std::uint32_t got = 0;
    ASSERT_TRUE(p.files.device_io_control(h, kIoctlStorageGetDeviceNumber, {}, out, &got));
    EXPECT_EQ(got, 12u);
    EXPECT_EQ(out[8], 1);
    std::vector<std::uint8_t> shared{7, 0, 0, 0, 9, 9};
    // Input and output are one buffer; the handler copies the first 4 input bytes before the
    // output is written, so got is 4 and shared[0] stays 7.
    ASSERT_TRUE(p.files.device_io_control(h, kIoctlStorageQueryProperty, shared, shared, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(shared[0], 7);
    EXPECT_FALSE(p.files.device_io_control(h, kIoctlAtaPassThrough, {}, out, &got));
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);
    // A control code with nothing registered fails with InvalidFunction.
    EXPECT_FALSE(p.files.device_io_control(h, kIoctlBatteryQueryTag, {}, out, &got));
    EXPECT_EQ(get_last_error(), kErrorInvalidFunction);

    EXPECT_EQ(fp.open_handles(), "files: 1");
    EXPECT_TRUE(p.files.close_handle(h));
    EXPECT_FALSE(p.files.close_handle(h));
    EXPECT_EQ(get_last_error(), kErrorInvalidHandle);
    EXPECT_EQ(fp.open_handles(), "");
    // All four device_io_control calls are recorded, the failed ones included.
    EXPECT_EQ(fp.files.ioctls().size(), 4u);
}

TEST(FakePipes, HelperConnectsAnswersAndEnds) {
    FakePlatform fp;
    FakeHelperScript script;
    // The scripted helper sends one read of two bytes, "{}", and then exits with code 0.
    script.reads = {FakePipeRead{{'{', '}'}}};
    script.exit_code = 0;
    fp.pipes.script(script);
    Platform p = fp.platform();

    Handle pipe =
        p.pipes.create_named_pipe(u"\\\\.\\pipe\\zorvan-test", 0x40080001, kPipeRejectRemoteClients, 1, 0, 65536, 0);
    ASSERT_NE(pipe, kInvalidHandle);
    Handle event = p.pipes.create_event(true, false, nullptr);
    ASSERT_NE(event, 0u);
    Overlapped ov;
    ov.event = event;
    // The overlapped connect does not finish at once: it returns false with IoPending until the
    // helper connects.
    EXPECT_FALSE(p.pipes.connect_named_pipe(pipe, &ov));
    EXPECT_EQ(get_last_error(), kErrorIoPending);

    ShellExecuteInfo info;
    info.cb_size = kShellExecuteInfoSize;
    info.mask = kSeeMaskNoCloseProcess | kSeeMaskNoAsync | kSeeMaskFlagNoUi;
    info.verb = u"runas";
    info.file = u"C:\\zorvan.exe";
    info.parameters = u"--read-drive-health \\\\.\\pipe\\zorvan-test";
    // Launching with the runas verb starts the scripted helper, which connects to the pending
    // pipe.
    ASSERT_TRUE(p.pipes.shell_execute_ex(&info));
    ASSERT_NE(info.process, 0u);

    const Handle both[] = {event, info.process};
    // Index 0 means that the connect event fired before the process handle did.
    EXPECT_EQ(p.pipes.wait_for_multiple_objects(both, false, 60000), kWaitObject0);
    std::uint32_t n = 0;
    EXPECT_TRUE(p.pipes.get_overlapped_result(pipe, &ov, &n, false));
    std::uint32_t pid = 0;
    ASSERT_TRUE(p.pipes.get_named_pipe_client_process_id(pipe, &pid));
    // The pipe's client is the launched process.
    EXPECT_EQ(pid, p.pipes.get_process_id(info.process));

    std::vector<std::uint8_t> buf(16384);
    // The read is pending as well; once the event is set, the overlapped result gives the script's
    // 2 bytes.
    EXPECT_FALSE(p.pipes.read_file(pipe, buf, &n, &ov));
    EXPECT_EQ(get_last_error(), kErrorIoPending);
    EXPECT_EQ(p.pipes.wait_for_single_object(event, 60000), kWaitObject0);
    ASSERT_TRUE(p.pipes.get_overlapped_result(pipe, &ov, &n, false));
    EXPECT_EQ(n, 2u);
    // With the scripted reads used up, the next read reports a broken pipe.
    EXPECT_FALSE(p.pipes.read_file(pipe, buf, &n, &ov));
    EXPECT_EQ(get_last_error(), kErrorBrokenPipe);
    std::uint32_t code = 1;
    ASSERT_TRUE(p.pipes.get_exit_code_process(info.process, &code));
    EXPECT_EQ(code, 0u);

    ASSERT_EQ(fp.pipes.shell_executes().size(), 1u);
    EXPECT_EQ(fp.pipes.shell_executes()[0].verb, u"runas");
    EXPECT_TRUE(p.pipes.close_handle(info.process));
    EXPECT_TRUE(p.pipes.close_handle(event));
    EXPECT_TRUE(p.pipes.close_handle(pipe));
    EXPECT_EQ(fp.open_handles(), "");
}

TEST(FakePipes, DeclinedPromptAndSilentHelper) {
    FakePlatform fp;
    FakeHelperScript declined;
    declined.shell_execute_error = kErrorCancelled;
    fp.pipes.script(declined);
    ShellExecuteInfo info;
    // A scripted shell_execute_error makes the launch fail with that code and leaves no process
    // handle.
    EXPECT_FALSE(fp.pipes.shell_execute_ex(&info));
    EXPECT_EQ(get_last_error(), kErrorCancelled);
    EXPECT_EQ(info.process, 0u);

    FakeHelperScript silent;
    silent.behaviour = FakeHelperScript::Behaviour::NeverConnects;
    // NeverConnects starts a helper that never connects, so the wait below times out.
    fp.pipes.script(silent);
    Handle pipe = fp.pipes.create_named_pipe(u"p", 0, 0, 1, 0, 0, 0);
    Handle event = fp.pipes.create_event(true, false, nullptr);
    Overlapped ov;
    ov.event = event;
    fp.pipes.connect_named_pipe(pipe, &ov);
    ASSERT_TRUE(fp.pipes.shell_execute_ex(&info));
    const Handle both[] = {event, info.process};
    EXPECT_EQ(fp.pipes.wait_for_multiple_objects(both, false, 60000), kWaitTimeout);
    // Cancelling the pending connect makes its waited result fail with OperationAborted.
    EXPECT_TRUE(fp.pipes.cancel_io_ex(pipe, &ov));
    std::uint32_t n = 0;
    EXPECT_FALSE(fp.pipes.get_overlapped_result(pipe, &ov, &n, true));
    EXPECT_EQ(get_last_error(), kErrorOperationAborted);
    for (Handle h : {info.process, event, pipe}) fp.pipes.close_handle(h);
    EXPECT_EQ(fp.open_handles(), "");
}

TEST(FakeServices, FirmwareProbeTokenAndClock) {
    FakePlatform fp;
    const std::vector<std::uint8_t> table{127, 4, 0, 0, 0, 0};
    fp.firmware.set_smbios(3, 4, table);
    Platform p = fp.platform();
    // An empty buffer is a probe that returns the size needed: 14, an 8-byte header before the 6
    // table bytes.
    EXPECT_EQ(p.firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {}), 14u);
    std::vector<std::uint8_t> raw(14);
    ASSERT_EQ(p.firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw), 14u);
    // Bytes 1 and 2 hold the version passed to set_smbios, and byte 4 starts the table length, 6.
    EXPECT_EQ(raw[1], 3);
    EXPECT_EQ(raw[2], 4);
    EXPECT_EQ(raw[4], 6);

    fp.token.elevation = 1;
    Handle token = 0;
    ASSERT_TRUE(p.token.open_process_token(kTokenQuery, &token));
    std::uint8_t value[4] = {};
    std::uint32_t len = 0;
    ASSERT_TRUE(p.token.get_token_information(token, kTokenElevationClass, value, &len));
    EXPECT_EQ(value[0], 1);
    // The token counts as open until close_token.
    EXPECT_EQ(fp.open_handles(), "tokens: 1");
    p.token.close_token(token);

    const std::uint64_t before = p.clock.monotonic_ns();
    p.clock.sleep_ms(500);
    // sleep_ms on the fake advances the monotonic clock by exactly that time instead of waiting.
    EXPECT_EQ(p.clock.monotonic_ns() - before, 500'000'000u);
    fp.clock.set_unix_time_ms(-5);
    // A negative Unix time is kept as given.
    EXPECT_EQ(p.clock.unix_time_ms(), -5);

    fp.environment.set("SystemDrive", "D:");
    // Names match regardless of case by default.
    EXPECT_EQ(p.environment.get_variable(u"SYSTEMDRIVE"), u"D:");
    EXPECT_EQ(p.environment.get_variable(u"WINDIR"), std::nullopt);
}

TEST(FakeServices, EnvironmentCaseRulesRawValuesProxyCallsAndClockSteps) {
    FakeEnvironment windows_like;
    windows_like.set("http_proxy", "a");
    windows_like.set("HTTP_PROXY", "b");  // the same variable
    EXPECT_EQ(windows_like.get_variable(u"Http_Proxy"), u"b");
    // set_units stores raw UTF-16 units, here a lone surrogate, and get_variable returns them
    // unchanged.
    windows_like.set_units("WINDIR", std::u16string(u"C:\\") + char16_t(0xD800));
    EXPECT_EQ(windows_like.get_variable(u"windir"), std::u16string(u"C:\\") + char16_t(0xD800));
    // unset matches the name regardless of case as well.
    windows_like.unset("windir");
    EXPECT_EQ(windows_like.get_variable(u"WINDIR"), std::nullopt);

    FakeEnvironment linux_like;
    // With case-sensitive names the two spellings are separate variables, and a third spelling
    // finds neither.
    linux_like.case_sensitive_names = true;
    linux_like.set("http_proxy", "a");
    linux_like.set("HTTP_PROXY", "b");
    EXPECT_EQ(linux_like.get_variable(u"http_proxy"), u"a");
    EXPECT_EQ(linux_like.get_variable(u"HTTP_PROXY"), u"b");
    EXPECT_EQ(linux_like.get_variable(u"Http_Proxy"), std::nullopt);

    FakeUserProxySettings proxy;
    IeProxyConfig config;
    // Succeeds until fail_error is set, then fails with that code; calls() counts both attempts.
    EXPECT_TRUE(proxy.get_ie_proxy_config_for_current_user(&config));
    proxy.fail_error = kErrorFileNotFound;
    EXPECT_FALSE(proxy.get_ie_proxy_config_for_current_user(&config));
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    EXPECT_EQ(proxy.calls(), 2u);

    FakeClock clock;
    EXPECT_EQ(clock.unix_time_ms(), FakeClock::kStartUnixMs);
    const std::uint64_t start = clock.monotonic_ns();
    EXPECT_EQ(clock.monotonic_ns(), start);  // still by default
    clock.set_monotonic_step_ns(1000);
    // Each read returns the current value and then adds the step, so a new step first shows on the
    // read after: start, start + 1000, then with -10, start + 2000 and start + 1990.
    EXPECT_EQ(clock.monotonic_ns(), start);
    EXPECT_EQ(clock.monotonic_ns(), start + 1000);
    clock.set_monotonic_step_ns(-10);
    EXPECT_EQ(clock.monotonic_ns(), start + 2000);
    EXPECT_EQ(clock.monotonic_ns(), start + 1990);
}

}  // namespace
}  // namespace zorvan::win::fake
