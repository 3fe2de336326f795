/*
 * Checks how collect_os turns the CurrentVersion registry values into a name, build and version on
 * a fake registry. set_optional writes nothing for an absent value, so each case can leave any
 * value out. Values stored as numbers are shown to count as absent.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/os.hpp"

namespace zorvan::scanner {
namespace {

constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// nullopt leaves the value missing, while an empty string is still stored; the cases rely on that
// difference.
void set_optional(win::fake::FakeRegistry& registry, const char* name, const std::optional<std::string>& v) {
    if (v) registry.set_string(win::kHkeyLocalMachine, kVersionKey, name, *v);
}

TEST(CollectOs, NameFollowsTheBuildNumber) {
    struct Case {
        std::optional<std::string> product;
        std::optional<std::string> build;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"Windows 10 Pro", "22000", "Windows 11 Pro"},
        {"Windows 10 Pro", "22631", "Windows 11 Pro"},
        {"Windows 10 Pro", "21999", "Windows 10 Pro"},
        {"Windows 10 Pro", std::nullopt, "Windows 10 Pro"},
        {"Windows 10 Pro", "", "Windows 10 Pro"},
        {"Windows 10 Pro", " 22000", "Windows 10 Pro"},
        {"Windows 10 Pro", "22000 ", "Windows 10 Pro"},
        {"Windows 10 Pro", "+22000", "Windows 11 Pro"},
        {"Windows 10 Pro", "+", "Windows 10 Pro"},
        {"Windows 10 Pro", "-22000", "Windows 10 Pro"},
        {"Windows 10 Pro", "4294967295", "Windows 11 Pro"},
        {"Windows 10 Pro", "4294967296", "Windows 10 Pro"},
        {"Windows 10 Pro / Windows 10", "22000", "Windows 11 Pro / Windows 10"},
        {"  Windows 10 Home\t", "26100", "Windows 11 Home"},
        {"Windows Server 2022", "22000", "Windows Server 2022"},
        {"   ", "22000", std::nullopt},
        {std::nullopt, "22000", std::nullopt},
    };
    // The rename to Windows 11 needs a build that parses as an unsigned 32-bit number of 22000 or
    // more: digits with an optional leading plus, and no spaces. Only the first Windows 10 in the
    // trimmed product name changes, a name without it is left as is, and a blank or missing
    // product gives no name. The architecture stays x64 in every case.
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        set_optional(machine.registry, "ProductName", c.product);
        set_optional(machine.registry, "CurrentBuildNumber", c.build);
        auto platform = machine.platform();
        const OsInfo os = collect_os(platform);
        EXPECT_EQ(os.name, c.name) << (c.name ? *c.name : "(none)");
        EXPECT_EQ(os.arch, "x64");
    }
}

TEST(CollectOs, BuildIsTheCleanedTextAndNumbersDoNotCount) {
    win::fake::FakePlatform machine;
    machine.registry.set_string(win::kHkeyLocalMachine, kVersionKey, "ProductName", "Windows 10 Pro");
    machine.registry.set_string(win::kHkeyLocalMachine, kVersionKey, "CurrentBuildNumber", " 22000");
    auto platform = machine.platform();
    // The build is reported trimmed, yet in the test above the same padded text did not trigger
    // the rename.
    EXPECT_EQ(collect_os(platform).build, "22000");

    // A build number stored as a DWORD counts as absent: no rename, no build.
    machine.registry.set_dword(win::kHkeyLocalMachine, kVersionKey, "CurrentBuildNumber", 22631);
    const OsInfo os = collect_os(platform);
    EXPECT_EQ(os.build, std::nullopt);
    EXPECT_EQ(os.name, "Windows 10 Pro");
}

TEST(CollectOs, DisplayVersionWinsOverReleaseIdWhenPresent) {
    struct Case {
        std::optional<std::string> display_version;
        std::optional<std::string> release_id;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"23H2", "2009", "23H2"},   {std::nullopt, "2009", "2009"}, {std::nullopt, std::nullopt, std::nullopt},
        {"", "2009", std::nullopt}, {"  ", "2009", std::nullopt},   {" 22H2 ", std::nullopt, "22H2"},
    };
    // A present display version wins even when it is empty or blank, giving null instead of
    // falling back to ReleaseId; values are trimmed.
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        set_optional(machine.registry, "DisplayVersion", c.display_version);
        set_optional(machine.registry, "ReleaseId", c.release_id);
        auto platform = machine.platform();
        EXPECT_EQ(collect_os(platform).version, c.version) << (c.version ? *c.version : "(none)");
    }

    // A number where the text should be counts as absent, so the older value is read.
    win::fake::FakePlatform machine;
    machine.registry.set_dword(win::kHkeyLocalMachine, kVersionKey, "DisplayVersion", 2);
    machine.registry.set_string(win::kHkeyLocalMachine, kVersionKey, "ReleaseId", "1909");
    auto platform = machine.platform();
    EXPECT_EQ(collect_os(platform).version, "1909");
}

}  // namespace
}  // namespace zorvan::scanner
