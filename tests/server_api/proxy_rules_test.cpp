// Where proxies come from and which server addresses count as this machine: the text rules of
// the user's proxy setting, the environment's order, proxy address parsing and the base address.
#include <gtest/gtest.h>

#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_user_proxy.hpp"
#include "server_api/fallback.hpp"
#include "server_api/proxy_sources.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::api {
namespace {

TEST(ManualProxyText, PicksTheEntryTheClientCanUse) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http=A:80;https=B:443", "http://B:443"},
        {"socks=C:1080", "socks5://C:1080"},
        {"D:3128", "http://D:3128"},
        {"ftp=F:21", std::nullopt},
        {"http=", "http://"},
        {"D:3128 E:8080", "http://D:3128"},
        {"https=http://E:8080", "http://E:8080"},
        {"socks=C:1080;http=A:80", "http://A:80"},
        {"ftp=F:21;socks=C:1", "socks5://C:1"},
        {"HTTPS=B:1", std::nullopt},
        {"D:3128;x=y", std::nullopt},
        {" ;  ; ", std::nullopt},
        {"", std::nullopt},
        {"\xc2\xa0"
         "D:3128\xe3\x80\x80;",
         "http://D:3128"},  // no-break and ideographic spaces
        {"\thttps=B:443\t", "http://B:443"},
    };
    for (const auto& c : cases) EXPECT_EQ(proxy_url_from_manual_text(c.text), c.expected) << c.text;
}

TEST(SystemProxy, ReadsOnlyTheManualTextOfASuccessfulCall) {
    win::fake::FakeUserProxySettings settings;
    settings.fail_error = win::kErrorFileNotFound;
    settings.config.proxy = u"D:3128";
    EXPECT_EQ(system_proxy_url(settings), std::nullopt);

    settings.fail_error = 0;
    settings.config = {};
    settings.config.auto_detect = true;
    settings.config.auto_config_url = u"http://wpad/proxy.pac";
    settings.config.proxy_bypass = u"<local>";
    EXPECT_EQ(system_proxy_url(settings), std::nullopt);

    settings.config.proxy = u"http=A:80;https=B:443";
    EXPECT_EQ(system_proxy_url(settings), "http://B:443");

    // An unpaired surrogate becomes U+FFFD.
    settings.config.proxy = std::u16string(u"p") + char16_t(0xD800) + u":1";
    EXPECT_EQ(system_proxy_url(settings), "http://p\xef\xbf\xbd:1");
}

TEST(ProxyAddress, ParsesTheUsualForms) {
    const auto full = parse_proxy_address("socks5://us%20er:p%40ss@h.example:1081");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->scheme, "socks5");
    EXPECT_EQ(full->host, "h.example");
    EXPECT_EQ(full->port, 1081);
    EXPECT_EQ(full->user, "us er");
    EXPECT_EQ(full->password, "p@ss");
    EXPECT_EQ(full->url(), "socks5://h.example:1081");

    EXPECT_EQ(parse_proxy_address("proxy:3128")->url(), "http://proxy:3128");
    EXPECT_EQ(parse_proxy_address("http://proxy")->url(), "http://proxy:80");
    EXPECT_EQ(parse_proxy_address("socks5://proxy")->url(), "socks5://proxy:1080");
    EXPECT_EQ(parse_proxy_address("HTTP://[::1]:8080/")->url(), "http://[::1]:8080");
    EXPECT_FALSE(parse_proxy_address("http://proxy")->user);
    for (const char* bad : {"", "http://", "ftp://h:21", "http://h:99999", "http://h:0", "http://:80", "socks5://"}) {
        EXPECT_FALSE(parse_proxy_address(bad)) << bad;
    }
}

TEST(EnvironmentProxy, FirstUsableVariableInOrderWithTheExclusions) {
    // Names as a Linux machine keeps them, where each spelling can hold its own value.
    win::fake::FakeEnvironment env;
    env.case_sensitive_names = true;
    EXPECT_FALSE(environment_proxy(env));

    env.set("http_proxy", "http://good:1");
    env.set("HTTPS_PROXY", "http://");                                           // set but does not parse: passed over
    env.set_units("ALL_PROXY", std::u16string(u"http://x") + char16_t(0xDC00));  // not valid Unicode
    env.set("no_proxy", "a.example, .b.example,,*.c");
    auto p = environment_proxy(env);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->address.url(), "http://good:1");
    EXPECT_EQ(p->exclusions, (std::vector<std::string>{"a.example", ".b.example", "*.c"}));

    env.set("NO_PROXY", "upper");  // wins over no_proxy
    env.set("https_proxy", "socks5://s:2");
    p = environment_proxy(env);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->address.url(), "socks5://s:2");
    EXPECT_EQ(p->exclusions, std::vector<std::string>{"upper"});

    // Every earlier name takes precedence over every later one.
    const char* order[] = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
    for (std::size_t winner = 0; winner < 6; ++winner) {
        win::fake::FakeEnvironment e;
        e.case_sensitive_names = true;
        for (std::size_t i = winner; i < 6; ++i) e.set(order[i], "http://p" + std::to_string(i) + ":1");
        const auto found = environment_proxy(e);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->address.host, "p" + std::to_string(winner)) << order[winner];
        EXPECT_TRUE(found->exclusions.empty());
    }
}

// The host is read as the client reads it when it connects: user information, the many spellings
// of an IPv6 address and libcurl's own readings of an IPv4 address count as what they reach. An
// address the client would not send (no scheme, or one that does not parse) is no loopback server:
// nothing is sent to it on any route.
TEST(Loopback, OnlyThisMachinesNames) {
    struct Case {
        const char* base;
        bool loopback;
    };
    const Case cases[] = {
        {"http://LOCALHOST:8080", true},
        {"https://localhost", true},
        {"http://127.0.0.1:5000/x", true},
        {"http://127.9.8.7", true},
        {"http://[::1]:9000/api", true},
        {"http://user@localhost:8080", true},
        {"http://user:pw@127.0.0.1/", true},
        {"http://[0:0:0:0:0:0:0:1]:8080", true},
        {"http://[::ffff:127.0.0.1]", true},
        {"http://127.1", true},
        {"http://2130706433/", true},
        {"HTTP://LocalHost", true},
        {"http://[::2]", false},
        {"http://[fe80::1%25lo]/", false},
        {"[::1", false},
        {"localhost:80/path", false},
        {"127.0.0.1", false},
        {"https://api.zorvan.app", false},
        {"http://localhost.example", false},
        {"http://127example.com", false},
        {"http://0.0.0.0:80", false},
        {"http://localhost@zorvan.test", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_loopback_server(c.base), c.loopback) << c.base;
}

TEST(ServerAddress, EnvironmentOrBuiltIn) {
    win::fake::FakeEnvironment env;
    EXPECT_EQ(server_base_url(env), "https://api.zorvan.app");
    env.set("ZORVAN_SERVER", "");
    EXPECT_EQ(server_base_url(env), "https://api.zorvan.app");
    env.set_units("ZORVAN_SERVER", std::u16string(u"http://x") + char16_t(0xD800));
    EXPECT_EQ(server_base_url(env), "https://api.zorvan.app");
    env.set("ZORVAN_SERVER", " http://127.0.0.1:9/ ");
    EXPECT_EQ(server_base_url(env), " http://127.0.0.1:9/ ");
}

TEST(ServerAddress, RoutesAreTheAddressAndTheUsersProxy) {
    win::fake::FakeEnvironment env;
    win::fake::FakeUserProxySettings user;
    env.set("ZORVAN_SERVER", "http://s.example");
    const ConnectionRoutes direct = connection_routes(env, user);
    EXPECT_EQ(direct.base, "http://s.example");
    EXPECT_TRUE(direct.proxies.empty());
    user.config.proxy = u"p.example:3128";
    EXPECT_EQ(connection_routes(env, user).proxies, std::vector<std::string>{"http://p.example:3128"});
    EXPECT_EQ(user.calls(), 2u);  // read anew each time
}

TEST(ServerAddress, CredentialsRedacted) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@zorvan.test/api", "https://zorvan.test/api"},
        {"https://user@zorvan.test", "https://zorvan.test"},
        {"http://a:b@c@zorvan.test:8443?x=@y", "http://zorvan.test:8443?x=@y"},
        {"https://zorvan.test/path@here", "https://zorvan.test/path@here"},
        {"https://zorvan.test", "https://zorvan.test"},
        {"not an address", "not an address"},
        // Without "scheme://" the client still sends the user name and password.
        {"ops:hunter2@zorvan.test:8443/api", "zorvan.test:8443/api"},
        {"https:/ops:hunter2@zorvan.test", "https:/zorvan.test"},
        {"https:///ops:hunter2@zorvan.test", "https:///zorvan.test"},
        {"zorvan.test/a@b", "zorvan.test/a@b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(redact_url_credentials(in), out) << in;
}

}  // namespace
}  // namespace zorvan::api
