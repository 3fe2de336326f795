#include <gtest/gtest.h>

#include "scanner/sections/os.hpp"
#include "test_platform.hpp"

namespace zorvan::scanner {
namespace {

const std::u16string kKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

void set_optional(fakes::TestRegistry& registry, const std::u16string& name, const std::optional<std::u16string>& v) {
    if (v) registry.set_text(win::kHkeyLocalMachine, kKey, name, *v);
}

TEST(CollectOs, NameFollowsTheBuildNumber) {
    struct Case {
        std::optional<std::u16string> product;
        std::optional<std::u16string> build;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {u"Windows 10 Pro", u"22000", "Windows 11 Pro"},
        {u"Windows 10 Pro", u"22631", "Windows 11 Pro"},
        {u"Windows 10 Pro", u"21999", "Windows 10 Pro"},
        {u"Windows 10 Pro", std::nullopt, "Windows 10 Pro"},
        {u"Windows 10 Pro", u"", "Windows 10 Pro"},
        {u"Windows 10 Pro", u" 22000", "Windows 10 Pro"},
        {u"Windows 10 Pro", u"22000 ", "Windows 10 Pro"},
        {u"Windows 10 Pro", u"+22000", "Windows 11 Pro"},
        {u"Windows 10 Pro", u"+", "Windows 10 Pro"},
        {u"Windows 10 Pro", u"-22000", "Windows 10 Pro"},
        {u"Windows 10 Pro", u"4294967295", "Windows 11 Pro"},
        {u"Windows 10 Pro", u"4294967296", "Windows 10 Pro"},
        {u"Windows 10 Pro / Windows 10", u"22000", "Windows 11 Pro / Windows 10"},
        {u"  Windows 10 Home\t", u"26100", "Windows 11 Home"},
        {u"Windows Server 2022", u"22000", "Windows Server 2022"},
        {u"   ", u"22000", std::nullopt},
        {std::nullopt, u"22000", std::nullopt},
    };
    for (const auto& c : cases) {
        fakes::TestMachine machine;
        set_optional(machine.registry, u"ProductName", c.product);
        set_optional(machine.registry, u"CurrentBuildNumber", c.build);
        auto platform = fakes::make_platform(machine);
        const OsInfo os = collect_os(platform);
        EXPECT_EQ(os.name, c.name) << (c.name ? *c.name : "(none)");
        EXPECT_EQ(os.arch, "x64");
    }
}

TEST(CollectOs, BuildIsTheCleanedTextAndNumbersDoNotCount) {
    fakes::TestMachine machine;
    machine.registry.set_text(win::kHkeyLocalMachine, kKey, u"ProductName", u"Windows 10 Pro");
    machine.registry.set_text(win::kHkeyLocalMachine, kKey, u"CurrentBuildNumber", u" 22000");
    auto platform = fakes::make_platform(machine);
    EXPECT_EQ(collect_os(platform).build, "22000");

    // A build number stored as a DWORD counts as absent: no rename, no build.
    machine.registry.set_dword(win::kHkeyLocalMachine, kKey, u"CurrentBuildNumber", 22631);
    const OsInfo os = collect_os(platform);
    EXPECT_EQ(os.build, std::nullopt);
    EXPECT_EQ(os.name, "Windows 10 Pro");
}

TEST(CollectOs, DisplayVersionWinsOverReleaseIdWhenPresent) {
    struct Case {
        std::optional<std::u16string> display_version;
        std::optional<std::u16string> release_id;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {u"23H2", u"2009", "23H2"},
        {std::nullopt, u"2009", "2009"},
        {std::nullopt, std::nullopt, std::nullopt},
        {u"", u"2009", std::nullopt},
        {u"  ", u"2009", std::nullopt},
        {u" 22H2 ", std::nullopt, "22H2"},
    };
    for (const auto& c : cases) {
        fakes::TestMachine machine;
        set_optional(machine.registry, u"DisplayVersion", c.display_version);
        set_optional(machine.registry, u"ReleaseId", c.release_id);
        auto platform = fakes::make_platform(machine);
        EXPECT_EQ(collect_os(platform).version, c.version) << (c.version ? *c.version : "(none)");
    }

    // A number where the text should be counts as absent, so the older value is read.
    fakes::TestMachine machine;
    machine.registry.set_dword(win::kHkeyLocalMachine, kKey, u"DisplayVersion", 2);
    machine.registry.set_text(win::kHkeyLocalMachine, kKey, u"ReleaseId", u"1909");
    auto platform = fakes::make_platform(machine);
    EXPECT_EQ(collect_os(platform).version, "1909");
}

}  // namespace
}  // namespace zorvan::scanner
