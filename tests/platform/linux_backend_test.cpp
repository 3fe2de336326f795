// Smoke tests of the Linux backend on this machine, plus its byte builders on fixture roots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/text.hpp"
#include "platform/linux/linux_platform.hpp"
#include "support/let_go.hpp"
#include "support/process_variable.hpp"
#include "support/sys_tree.hpp"
#include "support/temp_dir.hpp"

namespace zorvan::win::linux_backend {
namespace {

// Reads the 4 bytes at offset at in host order; memcpy avoids an unaligned load, and the caller
// must keep at + 4 within b.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

using zorvan::testing::SysTree;

// The command line of the process behind a /proc entry; empty when it is not readable, which is
// also what a process gives that ends while it is being read: a process gone runs nothing.
std::string command_line_of(const std::filesystem::path& proc) {
    // A missing entry or one that cannot be opened reads as empty.
    const int fd = ::open((proc / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out;
    char chunk[4096];
    // Reads until end of file, retrying reads cut by a signal; any other read error drops what was
    // read so far, so a partial command line is never returned.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            break;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// CPUID leaf 0 returns the vendor string in ebx, edx, ecx in that order; eax holds the highest
// basic leaf, which is at least 1.
TEST(LinuxBackend, CpuidVendorIsTwelvePrintableBytes) {
    LinuxPlatform lp;
    const CpuidRegs r = lp.platform().processor.cpuid(0, 0);
    char vendor[12];
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    for (char c : vendor) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << int(c);
    EXPECT_GE(r.eax, 1u);
}

TEST(LinuxBackend, ProcessorCountsAndCoreRecords) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    // The count over all processor groups must equal the standard library's count of hardware
    // threads.
    const std::uint32_t threads = p.processor.get_active_processor_count(kAllProcessorGroups);
    EXPECT_GE(threads, 1u);
    EXPECT_EQ(threads, std::thread::hardware_concurrency());
    SystemInfo info;
    p.processor.get_system_info(&info);
    // number_of_processors is capped at 64, one group's mask width.
    EXPECT_EQ(info.number_of_processors, std::min<std::uint32_t>(threads, 64));

    // Probe, then read; count the records and the logical processors they cover.
    std::uint32_t length = 0;
    // Probing with an empty buffer fails with insufficient buffer and sets length to the bytes
    // needed.
    EXPECT_FALSE(p.processor.get_logical_processor_information_ex(kRelationProcessorCore, {}, &length));
    EXPECT_EQ(get_last_error(), kErrorInsufficientBuffer);
    ASSERT_GT(length, 0u);
    std::vector<std::uint8_t> buf(length);
    ASSERT_TRUE(p.processor.get_logical_processor_information_ex(kRelationProcessorCore, buf, &length));
    std::uint32_t cores = 0, covered = 0;
    // Each record holds its relation at offset 0, its size at 4 and a 64-bit processor mask at 32;
    // the walk steps by each record's own size, and the mask bits summed over all records must
    // equal the thread count.
    for (std::size_t at = 0; at + 8 <= length;) {
        EXPECT_EQ(u32(buf, at), kRelationProcessorCore);
        const std::uint32_t size = u32(buf, at + 4);
        // A record below 48 bytes would not reach the end of the mask at offset 32 + 8 and would
        // break the walk.
        ASSERT_GE(size, 48u);
        std::uint64_t mask;
        std::memcpy(&mask, buf.data() + at + 32, 8);
        covered += static_cast<std::uint32_t>(__builtin_popcountll(mask));
        ++cores;
        at += size;
    }
    EXPECT_GE(cores, 1u);
    EXPECT_LE(cores, threads);
    EXPECT_EQ(covered, threads);
}

TEST(LinuxBackend, CoreRecordsFromScriptedSysfs) {
    SysTree tree;
    // CPUs 0–3 are online, and the sibling lists pair 0 with 2 and 1 with 3: two cores of two
    // threads each.
    tree.file("/sys/devices/system/cpu/online", "0-3\n");
    const char* siblings[] = {"0,2", "1,3", "0,2", "1,3"};
    for (int i = 0; i < 4; ++i) {
        tree.file("/sys/devices/system/cpu/cpu" + std::to_string(i) + "/topology/core_cpus_list",
                  std::string(siblings[i]) + "\n");
    }
    const SysRoot root(tree.root());
    LinuxProcessor cpu(root);
    std::uint32_t length = 0;
    cpu.get_logical_processor_information_ex(kRelationProcessorCore, {}, &length);
    // Two core records of 48 bytes each give 96 bytes.
    ASSERT_EQ(length, 96u);  // two cores, one group each
    std::vector<std::uint8_t> buf(length);
    ASSERT_TRUE(cpu.get_logical_processor_information_ex(kRelationProcessorCore, buf, &length));
    // The flags byte at offset 8 marks SMT; the masks at offset 32 of each record are 0b0101 for
    // CPUs 0 and 2 and 0b1010 for CPUs 1 and 3.
    EXPECT_EQ(buf[8], kLtpPcSmt);
    EXPECT_EQ(buf[32], 0b0101);
    EXPECT_EQ(buf[48 + 32], 0b1010);
    EXPECT_EQ(cpu.get_active_processor_count(kAllProcessorGroups), 4u);
}

TEST(LinuxBackend, MemoryAndElevation) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    MemoryStatusEx status;
    // The call needs length set to kMemoryStatusExSize; the default is refused with invalid
    // parameter.
    EXPECT_FALSE(p.memory.global_memory_status_ex(&status));  // length not set
    EXPECT_EQ(get_last_error(), kErrorInvalidParameter);
    status.length = kMemoryStatusExSize;
    ASSERT_TRUE(p.memory.global_memory_status_ex(&status));
    EXPECT_GT(status.total_phys, 0u);
    EXPECT_LE(status.avail_phys, status.total_phys);

    Handle token = 0;
    ASSERT_TRUE(p.token.open_process_token(kTokenQuery, &token));
    // The bytes start as 9s, so the elevation flag must really be written, as 4 bytes.
    std::uint8_t value[4] = {9, 9, 9, 9};
    std::uint32_t len = 0;
    ASSERT_TRUE(p.token.get_token_information(token, kTokenElevationClass, value, &len));
    EXPECT_EQ(len, 4u);
    // The flag is nonzero exactly when the effective user id is root.
    EXPECT_EQ(value[0] != 0, geteuid() == 0);
    // The open token shows in the platform's report of open handles until it is closed; a second
    // close fails as an invalid handle.
    EXPECT_EQ(lp.open_handles(), "tokens: 1");
    EXPECT_TRUE(p.token.close_token(token));
    EXPECT_FALSE(p.token.close_token(token));
    EXPECT_EQ(get_last_error(), kErrorInvalidHandle);
    EXPECT_EQ(lp.open_handles(), "");
}

TEST(LinuxBackend, SmbiosFromThisMachineWhenReadable) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    // A probe with an empty buffer returns the full size; 0 means no readable table and leaves an
    // error set, and the test is then skipped.
    const std::uint32_t size = p.firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {});
    if (size == 0) {
        EXPECT_NE(get_last_error(), kErrorSuccess);
        GTEST_SKIP() << "no readable DMI table here (error " << get_last_error() << ")";
    }
    std::vector<std::uint8_t> raw(size);
    ASSERT_EQ(p.firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw), size);
    ASSERT_GE(raw.size(), 8u);
    // The block starts with an 8-byte header whose 32-bit value at offset 4 is the table length,
    // so that length plus 8 is the whole size.
    EXPECT_EQ(std::uint64_t{u32(raw, 4)} + 8, raw.size());
}

TEST(LinuxBackend, SmbiosFromScriptedSysfs) {
    SysTree tree;
    // One 4 GiB memory device (type 17, length 21) and the end-of-table structure.
    std::vector<std::uint8_t> table(21, 0);
    // The size word at offsets 12–13 is little-endian 0x1000, that is 4096 MiB.
    table[0] = 17;
    table[1] = 21;
    table[12] = 0x00;
    table[13] = 0x10;  // 4096 MiB
    // Two zero bytes end the device's empty string set; then come an end-of-table structure (type
    // 127, length 4) with a zero handle and its own two-byte string terminator.
    table.insert(table.end(), {0, 0, 127, 4, 0, 0, 0, 0});
    tree.bytes("/sys/firmware/dmi/tables/DMI", table);
    std::vector<std::uint8_t> ep(24, 0);
    // Entry point with the 3.x anchor; bytes 7 and 8 carry major 3 and minor 5.
    std::memcpy(ep.data(), "_SM3_", 5);
    ep[7] = 3;
    ep[8] = 5;
    tree.bytes("/sys/firmware/dmi/tables/smbios_entry_point", ep);

    const SysRoot root(tree.root());
    LinuxFirmware firmware(root);
    const std::uint32_t size = firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {});
    ASSERT_EQ(size, table.size() + 8);
    std::vector<std::uint8_t> small(4);
    // A buffer too small for the block gets no copy, only the size needed.
    EXPECT_EQ(firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, small), size);  // too small: size only
    std::vector<std::uint8_t> raw(size);
    ASSERT_EQ(firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, raw), size);
    // Header bytes 1 and 2 repeat the major and minor from the entry point.
    EXPECT_EQ(raw[1], 3);
    EXPECT_EQ(raw[2], 5);
    // The table follows the header unchanged, and the length at offset 4 counts only the table.
    EXPECT_EQ(u32(raw, 4), table.size());
    EXPECT_TRUE(std::equal(table.begin(), table.end(), raw.begin() + 8));

    LinuxMemory memory(root, firmware);
    std::uint64_t kib = 0;
    ASSERT_TRUE(memory.get_physically_installed_system_memory(&kib));
    // Installed memory is summed from the type-17 devices: 4096 MiB × 1024 = 4194304 KiB.
    EXPECT_EQ(kib, 4096u * 1024u);

    EXPECT_EQ(firmware.get_system_firmware_table(0x41435049, 0, raw), 0u);  // 'ACPI' is not answered
    // A root without the firmware files yields size 0 with the not-found error.
    const SysRoot empty(tree.at("/none"));
    LinuxFirmware missing(empty);
    EXPECT_EQ(missing.get_system_firmware_table(kFirmwareProviderRsmb, 0, {}), 0u);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
}

TEST(LinuxBackend, ThreadNameIsCutToFifteenBytes) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    std::u16string seen;
    std::thread([&] {
        // Set inside a new thread, so the main thread's name is left alone; the 19-character name
        // is stored cut to its first 15 characters.
        EXPECT_EQ(p.threads.set_thread_description(p.threads.current_thread(), u"cooling-load-123456"), kSOk);
        EXPECT_EQ(p.threads.get_thread_description(p.threads.current_thread(), &seen), kSOk);
        const std::uint8_t throttling[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        // Both calls need only to succeed here.
        EXPECT_TRUE(p.threads.set_thread_information(p.threads.current_thread(), kThreadPowerThrottling, throttling));
        EXPECT_TRUE(p.threads.set_thread_priority(p.threads.current_thread(), kThreadPriorityLowest));
    }).join();
    // seen is written in the thread and read only after join.
    EXPECT_EQ(seen, u"cooling-load-12");
}

TEST(LinuxBackend, OsReleaseAnswersTheOperatingSystemKey) {
    // Without /etc/os-release the file under /usr/lib answers.
    SysTree tree;
    // The fixture has no /etc/os-release, so this file answers; its PRETTY_NAME becomes
    // ProductName and the comment line is skipped.
    tree.file("/usr/lib/os-release",
              "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
              "VERSION_ID=\"12\"\n# comment\n");
    const SysRoot root(tree.root());
    LinuxRegistry reg(root);
    const char16_t* key = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    std::uint32_t type = 0, size = 0;
    // A probe with null data reports REG_SZ and the byte size.
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, key, u"ProductName", kRrfRtAny, &type, nullptr, &size), 0);
    EXPECT_EQ(type, kRegSz);
    std::vector<std::uint8_t> data(size);
    // A 2-byte buffer cannot take the string, giving the more-data status.
    std::uint32_t small = 2;
    EXPECT_EQ(reg.get_value(kHkeyLocalMachine, key, u"ProductName", kRrfRtAny, &type, data.data(), &small),
              static_cast<std::int32_t>(kErrorMoreData));
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, key, u"ProductName", kRrfRtAny, &type, data.data(), &size), 0);
    // size is in bytes and includes the terminating UTF-16 NUL, hence size / 2 − 1 units.
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / 2 - 1);
    EXPECT_EQ(base::from_utf16(text), "Debian GNU/Linux 12 (bookworm)");
    // The key path and value name are matched ignoring case.
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, u"software\\microsoft\\windows nt\\currentversion", u"displayversion",
                            kRrfRtAny, &type, nullptr, &size),
              0);
    // 6 bytes: two UTF-16 units and the terminator.
    EXPECT_EQ(size, 6u);

    for (auto [root, sub, name] :
         {std::tuple{kHkeyLocalMachine, key, u"CurrentBuildNumber"}, std::tuple{kHkeyCurrentUser, key, u"ProductName"},
          std::tuple{kHkeyLocalMachine, u"SOFTWARE\\Other", u"ProductName"}}) {
        // 2 is the not-found status: for a value the key lacks, for the same path under the user
        // root, and for another key.
        EXPECT_EQ(reg.get_value(root, sub, name, kRrfRtAny, &type, nullptr, &size), 2);
    }
    RegKey opened = 0;
    ASSERT_EQ(reg.open_key(kHkeyLocalMachine, key, 0, kKeyRead, &opened), 0);
    // A handle opened on the key, with a null sub-path, reads that key's own values.
    EXPECT_EQ(reg.get_value(opened, nullptr, u"ProductName", kRrfRtAny, &type, nullptr, &size), 0);
    // A key opened under another root never reaches the machine's keys.
    RegKey user = 0;
    ASSERT_EQ(reg.open_key(kHkeyCurrentUser, nullptr, 0, kKeyRead, &user), 0);
    // The handle keeps its root, so the machine key's path joined below it stays under the user
    // root and is not found.
    EXPECT_EQ(reg.get_value(user, key, u"ProductName", kRrfRtAny, &type, nullptr, &size), 2);
    // Both open keys are counted until closed; closing one twice fails as an invalid handle.
    EXPECT_EQ(reg.open_handles().text(), "registry keys: 2");
    EXPECT_EQ(reg.close_key(user), 0);
    EXPECT_EQ(reg.close_key(opened), 0);
    EXPECT_EQ(reg.close_key(opened), static_cast<std::int32_t>(kErrorInvalidHandle));
    EXPECT_EQ(reg.open_handles().total(), 0u);
}

TEST(LinuxBackend, WebViewRuntimeVersionIsAnsweredWhereTheRuntimeKeepsIt) {
    SysTree tree;
    const SysRoot root(tree.root());
    LinuxRegistry reg(root);
    const char16_t* key =
        u"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    std::uint32_t type = 0, size = 0;
    // Before a version is set the value is absent; after set_web_view_runtime_version it is
    // answered under the machine root only.
    EXPECT_EQ(reg.get_value(kHkeyLocalMachine, key, u"pv", kRrfRtAny, &type, nullptr, &size), 2);
    reg.set_web_view_runtime_version("2.50.6");
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, key, u"pv", kRrfRtAny, &type, nullptr, &size), 0);
    std::vector<std::uint8_t> data(size);
    ASSERT_EQ(reg.get_value(kHkeyLocalMachine, key, u"pv", kRrfRtAny, &type, data.data(), &size), 0);
    // The bytes hold the version as UTF-16 with a trailing NUL, dropped by size / 2 − 1.
    EXPECT_EQ(base::from_utf16(std::u16string(reinterpret_cast<const char16_t*>(data.data()), size / 2 - 1)), "2.50.6");
    EXPECT_EQ(reg.get_value(kHkeyCurrentUser, key, u"pv", kRrfRtAny, &type, nullptr, &size), 2);
}

TEST(LinuxBackend, AbsentDevicesAnswerAsMissing) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    // Drive 31 is past the disks of any machine the tests run on.
    EXPECT_EQ(p.files.create_file(u"\\\\.\\PhysicalDrive31", 0, 3, kOpenExisting, kFileAttributeNormal),
              kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    // The set opens even when no battery is present; enumerating index 0 then reports no more
    // items.
    DevInfoSet set = p.setup.get_class_devs(&kGuidDevclassBattery, nullptr, kDigcfPresent | kDigcfDeviceInterface);
    ASSERT_NE(set, kInvalidHandle);
    DeviceInterfaceData data;
    data.cb_size = kDeviceInterfaceDataSize;
    EXPECT_FALSE(p.setup.enum_device_interfaces(set, kGuidDevclassBattery, 0, &data));
    EXPECT_EQ(get_last_error(), kErrorNoMoreItems);
    // The set counts as an open handle until destroyed.
    EXPECT_EQ(lp.open_handles(), "device sets: 1");
    EXPECT_TRUE(p.setup.destroy_device_info_list(set));
    EXPECT_EQ(lp.open_handles(), "");
    std::uint32_t paths = 9, modes = 9;
    // Both buffer counts are written as 0, over the starting 9s, with success status 0.
    EXPECT_EQ(p.display.get_display_config_buffer_sizes(kQdcOnlyActivePaths, &paths, &modes), 0);
    EXPECT_EQ(paths + modes, 0u);
    SystemPowerStatus power;
    ASSERT_TRUE(p.power.get_system_power_status(&power));
    EXPECT_EQ(power.battery_flag, kBatteryFlagNoSystemBattery);
    IeProxyConfig proxy;
    // No proxy configuration is answered on this backend.
    EXPECT_FALSE(p.user_proxy.get_ie_proxy_config_for_current_user(&proxy));
}

TEST(LinuxBackend, ProcessesFoldersEnvironmentRandom) {
    LinuxPlatform lp;
    Platform p = lp.platform();
    EXPECT_EQ(p.processes.current_process_id(), static_cast<std::uint32_t>(getpid()));
    auto exe = p.processes.module_file_name();
    ASSERT_TRUE(exe.has_value());
    // The path must name the test binary.
    EXPECT_NE(base::from_utf16(*exe).find("platform_tests"), std::string::npos);

    // The variable's UTF-8 bytes are read back as UTF-16, and an unset variable gives nullopt.
    setenv("ZORVAN_PLATFORM_TEST", "caf\xC3\xA9", 1);
    EXPECT_EQ(p.environment.get_variable(u"ZORVAN_PLATFORM_TEST"), u"caf\u00e9");
    unsetenv("ZORVAN_PLATFORM_TEST");
    EXPECT_EQ(p.environment.get_variable(u"ZORVAN_PLATFORM_TEST"), std::nullopt);

    // local_app_data takes XDG_DATA_HOME when set and otherwise HOME plus "/.local/share"; HOME is
    // restored afterwards, or unset if it had no value, so later tests see the environment
    // unchanged.
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(p.folders.local_app_data(), u"/data/home");
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(p.folders.local_app_data(), u"/home/tester/.local/share");
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");

    std::vector<std::uint8_t> a(64), b(64);
    ASSERT_TRUE(p.random.process_prng(a));
    ASSERT_TRUE(p.random.process_prng(b));
    // Two 64-byte draws must differ.
    EXPECT_NE(a, b);

    // Only the explorer is known; it starts the URL opener with the address as one argument.
    EXPECT_FALSE(p.processes.create_process(u"C:\\Windows\\notepad.exe", u"x"));
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    // The constructor names the opener command; "true" exits with success, and the upper-case
    // explorer name below shows the match ignores case.
    LinuxProcesses opener("true");
    EXPECT_TRUE(opener.create_process(u"C:\\Windows\\explorer.exe", u"https://example.invalid/a b;c"));
    // An opener command that cannot be run fails with not found.
    LinuxProcesses missing("zorvan-no-such-opener");
    EXPECT_FALSE(missing.create_process(u"C:\\Windows\\EXPLORER.EXE", u"https://example.invalid"));
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
}

// Bytes that are not valid UTF-8 each become one lone low surrogate, 0xDC00 plus the byte (0xFF
// gives 0xDCFF), so the result is invalid UTF-16 exactly when the input is invalid UTF-8, while a
// real U+FFFD stays valid.
TEST(LinuxBackend, EnvironmentBytesThatAreNotUtf8StayNotValidUnicode) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9 \xF0\x9F\x92\xBB", u"caf\u00e9 \U0001F4BB"},
        {"a replacement character the value really holds", "\xEF\xBF\xBD", u"\uFFFD"},
        {"one byte that starts nothing", "\xFF", {char16_t(0xDCFF)}},
        {"a stray byte inside an address", "http://pro\x80xy:3128",
         std::u16string(u"http://pro") + char16_t(0xDC80) + u"xy:3128"},
        {"a sequence cut short", "D\xE2\x82:", {u'D', char16_t(0xDCE2), char16_t(0xDC82), u':'}},
        {"an encoded surrogate", "\xED\xA0\x80", {char16_t(0xDCED), char16_t(0xDCA0), char16_t(0xDC80)}},
    };
    LinuxPlatform lp;
    Platform p = lp.platform();
    for (const auto& c : cases) {
        zorvan::testing::ProcessVariable variable("ZORVAN_PLATFORM_TEST", c.bytes);
        const auto units = p.environment.get_variable(u"ZORVAN_PLATFORM_TEST");
        ASSERT_TRUE(units.has_value()) << c.what;
        EXPECT_EQ(*units, c.units) << c.what;
        EXPECT_EQ(base::is_valid_utf16(*units), base::is_valid_utf8(c.bytes)) << c.what;
    }
}

// kMaxRunningOpeners openers are started and each blocks until the go file exists; while all are
// running, every further start fails with busy.
TEST(LinuxBackend, AtMostFourUrlOpenersRunAtOnce) {
    zorvan::testing::TempDir dir;
    const auto opener = dir.path() / "opener";
    const auto go = dir.path() / "go";
    // An opener that runs until the test lets it go.
    std::ofstream(opener) << "#!/bin/sh\n" << zorvan::testing::wait_until_let_go(go) << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    LinuxProcesses processes(opener.string());
    for (int i = 0; i < kMaxRunningOpeners; ++i)
        EXPECT_TRUE(
            processes.create_process(u"explorer.exe", u"https://example.invalid/" + std::u16string(1, u'a' + i)));
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(processes.create_process(u"explorer.exe", u"https://example.invalid/more"));
        EXPECT_EQ(get_last_error(), kErrorBusy);
    }
    // Once the openers end, their places are free again; they end as soon as a slow machine with
    // every processor busy lets them (60 s).
    std::ofstream(go) << "";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < until) {
        started = processes.create_process(u"explorer.exe", u"https://example.invalid/later");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    // Leave once every opener has read its script and ended.
    const auto runs_opener = [&] {
        std::error_code ec;
        for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
            if (command_line_of(proc.path()).find(opener.string()) != std::string::npos) return true;
        }
        return false;
    };
    // Waits up to a further 60 s so that no opener is left running once the test ends.
    while (runs_opener() && std::chrono::steady_clock::now() < until + std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace zorvan::win::linux_backend
