/*
 * Tests the scanner's Windows helpers against the shared scripted fake platform: listing device
 * interface paths, deciding elevation from the process token, reading the WebView2 version from
 * the registry, and formatting Win32 error text. Each test builds its own fake and scripts only
 * what it needs. The disk_paths helper also checks the arguments of every detail call and that no
 * handle stays open, so each path-listing test checks that as well.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "scanner/windows/elevation.hpp"
#include "scanner/windows/error_text.hpp"
#include "scanner/windows/interface_paths.hpp"
#include "scanner/windows/webview2.hpp"

namespace zorvan::scanner {
namespace {

// The same GUID registers the fake's interfaces and queries them, so the fake lists only members
// added under it.
const win::Guid kDiskInterface{0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

// The paths of the disk interfaces the fake lists, through one information set that is
// destroyed again; every detail call must offer the fixed record and ask for nothing more.
std::vector<std::string> disk_paths(win::fake::FakePlatform& fake) {
    // The set is destroyed again before the handle check at the end; without that step the
    // open-handle report would not be empty.
    const win::DevInfoSet set =
        fake.setup.get_class_devs(&kDiskInterface, nullptr, win::kDigcfPresent | win::kDigcfDeviceInterface);
    auto paths = list_interface_paths(fake.setup, kDiskInterface, set);
    fake.setup.destroy_device_info_list(set);
    // Every recorded detail call, including failed ones, must carry the fixed record size and ask
    // for neither the required size nor the device data.
    for (const auto& call : fake.setup.detail_calls()) {
        EXPECT_EQ(call.cb_size, win::kDeviceInterfaceDetailSize);
        EXPECT_FALSE(call.asked_required_size);
        EXPECT_FALSE(call.asked_device);
    }
    EXPECT_EQ(fake.open_handles(), "");
    return paths;
}

// Trace: disk#0 is listed, disk#1's detail fails and is skipped, disk#2 is listed, and enumeration
// fails at index 3, so disk#3 is never reached although it exists.
TEST(ListInterfacePaths, SkipsFailedDetailsAndStopsAtFirstFailedEnumeration) {
    win::fake::FakePlatform fake;
    fake.setup.add_interface(kDiskInterface, "\\\\?\\disk#0");
    fake.setup.add_interface(kDiskInterface, "\\\\?\\disk#1", win::kErrorInvalidParameter);
    fake.setup.add_interface(kDiskInterface, "\\\\?\\disk#2");
    fake.setup.add_interface(kDiskInterface, "\\\\?\\disk#3");
    fake.setup.fail_interface_enumeration_at(3, win::kErrorInvalidParameter);
    EXPECT_EQ(disk_paths(fake), (std::vector<std::string>{"\\\\?\\disk#0", "\\\\?\\disk#2"}));
    // Detail was asked for indices 0, 1 and 2 only, so the failed enumeration stopped the loop
    // before a fourth call.
    EXPECT_EQ(fake.setup.detail_calls().size(), 3u);
}

TEST(ListInterfacePaths, LongestPathThatFitsIsKeptAndLongerOnesSkipped) {
    win::fake::FakePlatform fake;
    // 1,021 units plus the terminator fill the 2,048-byte detail exactly.
    fake.setup.add_interface(kDiskInterface, std::string(1021, 'p'));
    // 1,022 units need 2,050 bytes, two more than the detail holds, so this path is skipped.
    fake.setup.add_interface(kDiskInterface, std::string(1022, 'q'));
    // This entry comes after the oversized one and is still listed, so an oversized path does not
    // end the listing.
    fake.setup.add_interface(kDiskInterface, "ok");
    const auto paths = disk_paths(fake);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], std::string(1021, 'p'));
    EXPECT_EQ(paths[1], "ok");
    // A fake with no interfaces gives an empty list and still leaves no handle open.
    win::fake::FakePlatform none;
    EXPECT_TRUE(disk_paths(none).empty());
}

TEST(IsProcessElevated, AnswersFromTheTokenAndAlwaysClosesIt) {
    struct Case {
        const char* label;
        bool open_ok;
        bool query_ok;
        std::uint32_t elevation;
        bool expected;
    };
    const Case cases[] = {
        {"open fails", false, true, 1, false},           {"query fails", true, false, 1, false},
        {"not elevated", true, true, 0, false},          {"elevated", true, true, 1, true},
        {"any non-zero value", true, true, 0x100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        win::fake::FakeProcessToken token;
        token.open_error = c.open_ok ? 0 : win::kErrorAccessDenied;
        token.query_error = c.query_ok ? 0 : win::kErrorInvalidParameter;
        token.elevation = c.elevation;
        EXPECT_EQ(is_process_elevated(token), c.expected);
        // Checked in every case: the token is closed whenever it was opened, even when the query
        // fails.
        EXPECT_EQ(token.open_handles().total(), 0u);
        // In every case exactly one open is attempted, with query access only, even when that open
        // fails.
        EXPECT_EQ(token.open_accesses(), std::vector<std::uint32_t>{win::kTokenQuery});
    }
}

// Three key paths share one client path: one under WOW6432Node, one under SOFTWARE in the machine
// hive, and one under Software in the user hive.
const std::string kClient = "Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::string kWow = "SOFTWARE\\WOW6432Node\\" + kClient;
const std::string kMachine = "SOFTWARE\\" + kClient;
const std::string kUser = "Software\\" + kClient;

TEST(ReadWebview2Version, FirstAcceptableLocationWins) {
    win::fake::FakeRegistry registry;
    EXPECT_EQ(read_webview2_version(registry), std::nullopt);

    registry.set_string(win::kHkeyLocalMachine, kWow, "pv", "0.0.0.0");
    registry.set_string(win::kHkeyLocalMachine, kMachine, "pv", "120.0.2210.91");
    registry.set_string(win::kHkeyCurrentUser, kUser, "pv", "119.0.1.1");
    EXPECT_EQ(read_webview2_version(registry), "120.0.2210.91");

    // An empty version is not accepted, so the user-hive value is used instead.
    registry.set_string(win::kHkeyLocalMachine, kMachine, "pv", "");
    EXPECT_EQ(read_webview2_version(registry), "119.0.1.1");

    // Accepted as read: no trimming.
    registry.set_string(win::kHkeyLocalMachine, kWow, "pv", " 121.0 ");
    // The WOW6432Node value now wins over the user-hive value, so that key is read before it.
    EXPECT_EQ(read_webview2_version(registry), " 121.0 ");
}

// A DWORD is not accepted as a version at any of the three keys.
TEST(ReadWebview2Version, NumberValuesEverywhereGiveNone) {
    win::fake::FakeRegistry registry;
    registry.set_dword(win::kHkeyLocalMachine, kWow, "pv", 120);
    registry.set_dword(win::kHkeyLocalMachine, kMachine, "pv", 120);
    registry.set_dword(win::kHkeyCurrentUser, kUser, "pv", 120);
    EXPECT_EQ(read_webview2_version(registry), std::nullopt);
}

// Known codes get a short description in parentheses. Code 0, unlisted codes and large codes get
// only the decimal number, printed unsigned: 0x80000000 reads 2147483648.
TEST(Win32ErrorText, OperationCodeAndSuffix) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "open battery: Win32 error 1 (invalid function)"},
        {2, "open battery: Win32 error 2 (not found)"},
        {5, "open battery: Win32 error 5 (access denied)"},
        {21, "open battery: Win32 error 21 (device not ready)"},
        {31, "open battery: Win32 error 31 (device not functioning)"},
        {50, "open battery: Win32 error 50 (not supported)"},
        {87, "open battery: Win32 error 87 (invalid parameter)"},
        {122, "open battery: Win32 error 122 (buffer too small)"},
        {1117, "open battery: Win32 error 1117 (I/O device error)"},
        {1167, "open battery: Win32 error 1167 (device not connected)"},
        {0, "open battery: Win32 error 0"},
        {1460, "open battery: Win32 error 1460"},
        {0x80000000u, "open battery: Win32 error 2147483648"},
        {0xFFFFFFFFu, "open battery: Win32 error 4294967295"},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(win32_error_text("open battery", code), expected);
}

}  // namespace
}  // namespace zorvan::scanner
