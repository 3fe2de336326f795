// Requests through real proxies started by the tests: tinyproxy (CONNECT, Basic proxy
// authorization, plain forwarding) and microsocks (SOCKS5). The HTTPS reference server is
// reached under the name zorvan.test, routed to 127.0.0.1 and trusted through the test's own
// certificate authority.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include "server_api/api_client.hpp"
#include "server_api/fallback.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"

namespace zorvan::api {
namespace {

using testing::Credentials;
using testing::MicroSocks;
using testing::ReferenceServer;
using testing::TinyProxy;

class ProxyRoutes : public ::testing::Test {
protected:
    testing::TestCertificate cert;
    ReferenceServer server{cert.files()};

    ApiClient client_via(std::optional<std::string> proxy_url, std::vector<std::string> exclusions = {}) {
        std::optional<Proxy> proxy;
        if (proxy_url) {
            auto address = parse_proxy_address(*proxy_url);
            EXPECT_TRUE(address) << *proxy_url;
            proxy = Proxy{*address, std::move(exclusions)};
        }
        AgentTestRouting routing{{"zorvan.test:443:127.0.0.1:" + std::to_string(server.port())}, cert.pem()};
        return testing::build_routed_api_client("https://zorvan.test", "0.3.4", std::move(proxy), routing);
    }

    void expect_clean_request(std::size_t index) {
        const auto seen = server.requests();
        ASSERT_GT(seen.size(), index);
        const auto& r = seen[index];
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.target, "/api/v1/sessions/s/scan");
        EXPECT_EQ(r.header("host"), "zorvan.test");
        EXPECT_EQ(r.header("authorization"), "Bearer tok");
        EXPECT_FALSE(r.header("proxy-authorization"));
        auto names = r.header_names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"authorization", "content-length", "content-type", "host", "user-agent"}));
    }

    static ApiRequest upload() { return ApiRequest{"PUT", "/api/v1/sessions/s/scan", "tok", R"({"x":1})"}; }
};

TEST_F(ProxyRoutes, HttpsThroughAConnectTunnel) {
    TinyProxy proxy({server.port()});
    const auto client = client_via(proxy.url());
    const auto r = call_api_ignoring_answer(client, upload());
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    expect_clean_request(0);
    // The pool keeps the tunnel: a second request goes the same way.
    ASSERT_TRUE(call_api_ignoring_answer(client, upload()).ok());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(ProxyRoutes, BasicProxyAuthorizationFromTheAddress) {
    TinyProxy proxy({server.port()}, Credentials{"zuser", "zpass"});
    const auto refused = call_api_ignoring_answer(client_via(proxy.url(false)), upload());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(is_retriable(refused.error())) << format_api_error(refused.error());
    EXPECT_TRUE(server.requests().empty());

    const auto r = call_api_ignoring_answer(client_via(proxy.url(true)), upload());
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    expect_clean_request(0);
}

TEST_F(ProxyRoutes, Socks5WithAndWithoutAuthentication) {
    MicroSocks open;
    ASSERT_TRUE(call_api_ignoring_answer(client_via(open.url()), upload()).ok());
    MicroSocks guarded(Credentials{"suser", "spass"});
    const auto refused = call_api_ignoring_answer(client_via(guarded.url(false)), upload());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is<ApiError::Network>());
    const auto r = call_api_ignoring_answer(client_via(guarded.url(true)), upload());
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(server.requests().size(), 2u);
    expect_clean_request(1);
}

TEST_F(ProxyRoutes, ExcludedHostsAreReachedDirectly) {
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_port());
    ASSERT_FALSE(call_api_ignoring_answer(client_via(dead), upload()).ok());
    const auto r = call_api_ignoring_answer(client_via(dead, {"other.example", "zorvan.test"}), upload());
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
}

// A plain http server is reached through an HTTP proxy by forwarding; the proxy marks it.
TEST(ProxyForwarding, AClientWithAProxyUsesItWhateverTheEnvironmentSays) {
    ReferenceServer plain;
    TinyProxy proxy({});
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_port());
    setenv("ALL_PROXY", dead.c_str(), 1);
    setenv("NO_PROXY", "*", 1);
    const auto client = build_api_client(plain.url(), "0.3.4", Proxy{*parse_proxy_address(proxy.url()), {}});
    const auto r = call_api_ignoring_answer(client, ApiRequest{"GET", "/api/v1/sessions/x", "t", std::nullopt});
    unsetenv("ALL_PROXY");
    unsetenv("NO_PROXY");
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    ASSERT_EQ(plain.requests().size(), 1u);
    EXPECT_TRUE(plain.requests()[0].header("via")) << "the request did not pass the proxy";
    EXPECT_EQ(plain.requests()[0].header("authorization"), "Bearer t");
}

}  // namespace
}  // namespace zorvan::api
