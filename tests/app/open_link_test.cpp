/*
 * Checks which strings is_web_url accepts as a web address, and that open_link starts explorer.exe
 * with an accepted address as its single argument. The explorer path is built from the
 * environment's WINDIR, and falls back to C:\Windows when WINDIR is unset or is not valid UTF-16.
 * A rejected address starts no process. A start that the platform fails is still recorded once,
 * but open_link answers false.
 */
#include "app/commands/open_link.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"

namespace za = zorvan::app;
namespace zf = zorvan::win::fake;

namespace {

struct UrlCase {
    const char* text;
    bool accepted;
};

const UrlCase kUrls[] = {
    {"https://zorvan.test/windows-app/privacy", true},
    {"http://zorvan.test", true},
    {"http://", true},
    {"https://zorvan.test/ک?q=1#x", true},
    {"HTTPS://zorvan.test", false},
    {"Http://zorvan.test", false},
    {"ftp://zorvan.test", false},
    {"file:///etc/passwd", false},
    {"", false},
    {" https://zorvan.test", false},
    {"https://zorvan.test/a b", false},
    {"https://zorvan.test/\t", false},
    {"https://zorvan.test/\"", false},
    {"https://zorvan.test/\xc2\xa0", false},      // U+00A0
    {"https://zorvan.test/\xe3\x80\x80", false},  // U+3000
    {"https://zorvan.test/\xe2\x80\xa8", false},  // U+2028
    {"https://zorvan.test/\x01", false},          // C0 control
    {"https://zorvan.test/\x1b[0m", false},
    {"https://zorvan.test/\x7f", false},    // DEL
    {"https://zorvan.test/\xff", false},    // not UTF-8
    {"https://zorvan.test/'$(id)'", true},  // harmless: no shell ever sees it
};

TEST(WebUrl, Table) {
    for (const auto& c : kUrls) EXPECT_EQ(za::is_web_url(c.text), c.accepted) << c.text;
    // The length 21 covers the 20 characters of the address plus the NUL after them; built from a
    // C string, the NUL would be cut off and never reach the check.
    EXPECT_FALSE(za::is_web_url(std::string("https://zorvan.test/\0x", 21)));
}

TEST(OpenLink, StartsExplorerWithTheAddressAsOneArgument) {
    zf::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    EXPECT_TRUE(za::open_link(platform, "http://"));
    fake.environment.set("WINDIR", "D:\\Win");
    EXPECT_TRUE(za::open_link(platform, "https://zorvan.test/کد"));
    const auto starts = fake.processes.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, u"C:\\Windows\\explorer.exe");
    EXPECT_EQ(starts[0].argument, u"http://");
    EXPECT_EQ(starts[1].program, u"D:\\Win\\explorer.exe");
    EXPECT_EQ(starts[1].argument, u"https://zorvan.test/کد");
}

TEST(OpenLink, WindirThatIsNotValidUnicodeFallsBack) {
    zf::FakeEnvironment env;
    // 0xD800 is a high surrogate with nothing after it, so WINDIR cannot be read as text.
    env.set_units("WINDIR", std::u16string(u"D:\\") + char16_t(0xD800));
    EXPECT_EQ(za::explorer_path(env), u"C:\\Windows\\explorer.exe");
}

TEST(OpenLink, RefusedOrFailedStartAnswersFalse) {
    zf::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    EXPECT_FALSE(za::open_link(platform, "ftp://zorvan.test"));
    EXPECT_TRUE(fake.processes.starts().empty());
    fake.processes.start_error = zorvan::win::kErrorFileNotFound;
    EXPECT_FALSE(za::open_link(platform, "https://zorvan.test"));
    EXPECT_EQ(fake.processes.starts().size(), 1u);
}

}  // namespace
