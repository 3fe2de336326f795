// The client's environment variables as this machine's process really holds them: bytes that
// are not UTF-8 make a value that is not valid Unicode, and the rules for such a value apply
// (the built-in server address, the next proxy variable).
#include <gtest/gtest.h>

#include "platform/linux/linux_environment.hpp"
#include "server_api/proxy_sources.hpp"
#include "server_api/server_address.hpp"
#include "support/process_variable.hpp"

namespace zorvan::api {
namespace {

using testing::ProcessVariable;
using win::linux_backend::LinuxEnvironment;

TEST(EnvironmentBytes, AServerAddressThatIsNotUtf8GivesTheBuiltInOne) {
    LinuxEnvironment env;
    ProcessVariable server("ZORVAN_SERVER", "\xff");
    EXPECT_EQ(server_base_url(env), kBuiltInServer);
    server.set("http://127.0.0.1:9/\xc3");  // a sequence cut short at the end
    EXPECT_EQ(server_base_url(env), kBuiltInServer);
    server.set("http://127.0.0.1:9/caf\xc3\xa9");
    EXPECT_EQ(server_base_url(env), "http://127.0.0.1:9/caf\xc3\xa9");
}

TEST(EnvironmentBytes, AProxyVariableThatIsNotUtf8IsPassedOverForTheNext) {
    LinuxEnvironment env;
    ProcessVariable all("ALL_PROXY", std::nullopt), all_lower("all_proxy", std::nullopt);
    ProcessVariable https("HTTPS_PROXY", std::nullopt), https_lower("https_proxy", std::nullopt);
    ProcessVariable http("HTTP_PROXY", std::nullopt), http_lower("http_proxy", "http://127.0.0.1:8888");
    ProcessVariable exclusions("NO_PROXY", "localhost"), exclusions_lower("no_proxy", std::nullopt);
    for (const char* stray : {"http://127.0.0.1:3128/\xff", "http://pro\x80xy.test:3128",
                              "http://us\xfe"
                              "er@127.0.0.1:3128"}) {
        https.set(stray);
        const auto proxy = environment_proxy(env);
        ASSERT_TRUE(proxy) << stray;
        EXPECT_EQ(proxy->address.url(), "http://127.0.0.1:8888") << stray;
        EXPECT_EQ(proxy->exclusions, std::vector<std::string>{"localhost"});
    }
    https.set("http://127.0.0.1:3128");
    const auto proxy = environment_proxy(env);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->address.url(), "http://127.0.0.1:3128");
}

}  // namespace
}  // namespace zorvan::api
