#include <gtest/gtest.h>

#include "scanner/windows/elevation.hpp"
#include "scanner/windows/error_text.hpp"
#include "scanner/windows/interface_paths.hpp"
#include "scanner/windows/webview2.hpp"
#include "test_platform.hpp"

namespace zorvan::scanner {
namespace {

const win::Guid kDiskInterface{0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

TEST(ListInterfacePaths, SkipsFailedDetailsAndStopsAtFirstFailedEnumeration) {
    fakes::TestDeviceSetup setup;
    setup.members = {{u"\\\\?\\disk#0"}, {u"\\\\?\\disk#1", true}, {u"\\\\?\\disk#2"}, {u"\\\\?\\disk#3"}};
    setup.enum_fails_at = 3;
    EXPECT_EQ(list_interface_paths(setup, kDiskInterface, 1),
              (std::vector<std::string>{"\\\\?\\disk#0", "\\\\?\\disk#2"}));
    EXPECT_FALSE(setup.bad_arguments);
}

TEST(ListInterfacePaths, LongestPathThatFitsIsKeptAndLongerOnesSkipped) {
    fakes::TestDeviceSetup setup;
    // 1,021 units plus the terminator fill the 2,048-byte detail exactly.
    setup.members = {{std::u16string(1021, u'p')}, {std::u16string(1022, u'q')}, {u"ok"}};
    const auto paths = list_interface_paths(setup, kDiskInterface, 1);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], std::string(1021, 'p'));
    EXPECT_EQ(paths[1], "ok");
    fakes::TestDeviceSetup none;
    EXPECT_TRUE(list_interface_paths(none, kDiskInterface, 1).empty());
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
        {"open fails", false, true, 1, false},
        {"query fails", true, false, 1, false},
        {"not elevated", true, true, 0, false},
        {"elevated", true, true, 1, true},
        {"any non-zero value", true, true, 0x100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fakes::TestToken token;
        token.open_ok = c.open_ok;
        token.query_ok = c.query_ok;
        token.elevation = c.elevation;
        EXPECT_EQ(is_process_elevated(token), c.expected);
        EXPECT_EQ(token.opened, token.closed);
    }
}

const std::u16string kClient = u"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::u16string kWow = u"SOFTWARE\\WOW6432Node\\" + kClient;
const std::u16string kMachine = u"SOFTWARE\\" + kClient;
const std::u16string kUser = u"Software\\" + kClient;

TEST(ReadWebview2Version, FirstAcceptableLocationWins) {
    fakes::TestRegistry registry;
    EXPECT_EQ(read_webview2_version(registry), std::nullopt);

    registry.set_text(win::kHkeyLocalMachine, kWow, u"pv", u"0.0.0.0");
    registry.set_text(win::kHkeyLocalMachine, kMachine, u"pv", u"120.0.2210.91");
    registry.set_text(win::kHkeyCurrentUser, kUser, u"pv", u"119.0.1.1");
    EXPECT_EQ(read_webview2_version(registry), "120.0.2210.91");

    registry.set_text(win::kHkeyLocalMachine, kMachine, u"pv", u"");
    EXPECT_EQ(read_webview2_version(registry), "119.0.1.1");

    // Accepted as read: no trimming.
    registry.set_text(win::kHkeyLocalMachine, kWow, u"pv", u" 121.0 ");
    EXPECT_EQ(read_webview2_version(registry), " 121.0 ");
}

TEST(ReadWebview2Version, NumberValuesEverywhereGiveNone) {
    fakes::TestRegistry registry;
    registry.set_dword(win::kHkeyLocalMachine, kWow, u"pv", 120);
    registry.set_dword(win::kHkeyLocalMachine, kMachine, u"pv", 120);
    registry.set_dword(win::kHkeyCurrentUser, kUser, u"pv", 120);
    EXPECT_EQ(read_webview2_version(registry), std::nullopt);
}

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
