// The connection fallback against the HTTPS reference server and real proxies. The server is
// addressed as zorvan.test (not a loopback name, so the fallback may use proxies); the test's
// client builder routes that name to 127.0.0.1, and can make the direct route a dead end, as on
// a network where only a proxy gets through.
#include <gtest/gtest.h>

#include "named_record.hpp"
#include "platform/fake/fake_environment.hpp"
#include "server_api/fallback.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"

namespace zorvan::api {
namespace {

using testing::ReferenceServer;

const std::string kBase = "https://zorvan.test";

class Fallback : public ::testing::Test {
protected:
    testing::TestCertificate cert;
    ReferenceServer server{cert.files()};
    win::fake::FakeEnvironment env;
    bool direct_blocked = false;
    std::uint16_t dead_port = testing::free_port();
    std::vector<std::optional<std::string>> routes_tried;  // proxy url of each attempt

    ClientBuilder builder() {
        return [this](std::string_view base, std::string_view version, std::optional<Proxy> proxy) {
            const bool blocked = !proxy && direct_blocked;
            const std::uint16_t port = blocked ? dead_port : server.port();
            AgentTestRouting routing{{"zorvan.test:443:127.0.0.1:" + std::to_string(port)}, cert.pem()};
            return testing::build_routed_api_client(base, version, std::move(proxy), routing);
        };
    }

    std::function<base::Result<Named, ApiError>(const ApiClient&)> probe() {
        return [this](const ApiClient& client) {
            routes_tried.push_back(client.has_proxy() ? std::optional(client.proxy()->address.url()) : std::nullopt);
            return call_api<Named>(client, ApiRequest{"POST", "/api/v1/sessions", std::nullopt, "{}"});
        };
    }

    base::Result<Routed<Named>, ApiError> run(const std::vector<std::string>& system = {},
                                              const std::string& base = kBase) {
        return call_with_fallback<Named>(env, base, "0.3.4", system, probe(), builder());
    }

    std::string dead_proxy() { return "http://127.0.0.1:" + std::to_string(testing::free_port()); }
};

TEST_F(Fallback, DirectSuccessNeedsNoProxy) {
    server.answer_always(testing::json_answer(200, R"({"name":"direct"})"));
    testing::TinyProxy proxy({server.port()});
    env.set("ALL_PROXY", proxy.url());
    const auto r = run({proxy.url()});
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_FALSE(r->client.has_proxy());
    EXPECT_EQ(routes_tried.size(), 1u);
}

TEST_F(Fallback, EnvironmentProxyWinsAndCarriesTheRestOfTheFlow) {
    direct_blocked = true;
    server.answer_always(testing::json_answer(200, R"({"name":"via proxy"})"));
    testing::TinyProxy proxy({server.port()});
    env.set("HTTPS_PROXY", proxy.url());
    testing::MicroSocks socks;
    const auto r = run({socks.url()});
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(r->answer.name, "via proxy");
    ASSERT_TRUE(r->client.has_proxy());
    EXPECT_EQ(r->client.proxy()->address.url(), proxy.url());
    EXPECT_EQ(routes_tried, (std::vector<std::optional<std::string>>{std::nullopt, proxy.url()}));
    // A later request of the flow goes through the same client, and so through the proxy.
    ASSERT_TRUE(call_api<Named>(r->client, ApiRequest{"GET", "/api/v1/sessions/s", "t", std::nullopt}).ok());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(Fallback, RoutesInOrderDirectEnvironmentThenEachSystemEntry) {
    direct_blocked = true;
    server.answer_always(testing::json_answer(200, R"({"name":"socks"})"));
    testing::MicroSocks socks;
    const std::string env_proxy = dead_proxy();
    const std::string first_system = dead_proxy();
    env.set("http_proxy", env_proxy);
    const auto r = run({first_system, "http://", socks.url()});  // an entry that does not parse is skipped
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(r->client.proxy()->address.url(), socks.url());
    EXPECT_EQ(routes_tried,
              (std::vector<std::optional<std::string>>{std::nullopt, env_proxy + "", first_system, socks.url()}));
}

TEST_F(Fallback, WhenEveryRouteFailsTheDirectErrorIsReturned) {
    direct_blocked = true;
    env.set("ALL_PROXY", dead_proxy());
    const auto r = run({dead_proxy()});
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<ApiError::Network>());
    EXPECT_NE(r.error().as<ApiError::Network>().text.find("port " + std::to_string(dead_port)), std::string::npos)
        << format_api_error(r.error());
    EXPECT_EQ(routes_tried.size(), 3u);
}

TEST_F(Fallback, NoRoutesMeansOneAttempt) {
    direct_blocked = true;
    const auto r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().is<ApiError::Network>());
    EXPECT_EQ(routes_tried.size(), 1u);
}

TEST_F(Fallback, AnswersThatNoRouteCouldCureStopAtOnce) {
    testing::TinyProxy proxy({server.port()});
    env.set("ALL_PROXY", proxy.url());
    struct Case {
        testing::ScriptedAnswer answer;
        ApiError expected;
    };
    // Each answer follows the probe's body, sent whole (the errors' last `true`).
    const Case cases[] = {
        {testing::json_answer(400, R"({"error":{"code":"invalid_code","message":"wrong code"}})"),
         ApiError{ApiError::Api{"invalid_code", "wrong code", std::nullopt, 400, true}}},
        {testing::html_answer(503, "down"), unexpected_answer(503, "not a Zorvan API response: down", true)},
    };
    for (const auto& c : cases) {
        routes_tried.clear();
        server.answer_next(c.answer);
        const auto r = run({proxy.url()});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.expected);
        EXPECT_EQ(routes_tried.size(), 1u);
    }
}

TEST_F(Fallback, AnAnswerThatIsNotTheServersGoesOnToTheProxies) {
    testing::TinyProxy proxy({server.port()});
    env.set("ALL_PROXY", proxy.url());
    const testing::ScriptedAnswer not_the_apis[] = {
        testing::html_answer(200, "<html>sign in to the hotel network</html>"),
    };
    for (const auto& answer : not_the_apis) {
        SCOPED_TRACE(answer.status);
        routes_tried.clear();
        const std::size_t before = server.requests().size();
        server.answer_next(answer);
        server.answer_next(testing::json_answer(200, R"({"name":"through"})"));
        const auto r = run();
        ASSERT_TRUE(r.ok()) << format_api_error(r.error());
        EXPECT_TRUE(r->client.has_proxy());
        EXPECT_EQ(routes_tried.size(), 2u);
        EXPECT_EQ(server.requests().size() - before, 2u);
    }
}

// The direct route took the whole POST and broke off without an answer, answered a success in
// the API's JSON that does not read as the record, or a redirect: the server may have made the
// session, so no proxy sends it again; the error says the body went out.
TEST_F(Fallback, ABodyTakenWholeWithoutAUsableAnswerStopsTheFallback) {
    testing::TinyProxy proxy({server.port()});
    env.set("HTTPS_PROXY", proxy.url());
    const testing::ScriptedAnswer taken[] = {testing::dropped_connection(),
                                             testing::json_answer(200, R"({"nom":"first"})"),
                                             testing::redirect_answer(307, "https://zorvan.test/api/v1/sessions")};
    for (const auto& answer : taken) {
        SCOPED_TRACE(answer.status);
        routes_tried.clear();
        const std::size_t before = server.requests().size();
        server.answer_next(answer);
        const auto r = run({proxy.url()});
        ASSERT_FALSE(r.ok());
        if (r.error().is<ApiError::Network>()) {
            EXPECT_TRUE(r.error().as<ApiError::Network>().body_sent);
        } else {
            ASSERT_TRUE(r.error().is<ApiError::Unexpected>()) << format_api_error(r.error());
            EXPECT_TRUE(r.error().as<ApiError::Unexpected>().body_sent);
        }
        EXPECT_EQ(routes_tried.size(), 1u);
        EXPECT_EQ(server.requests().size() - before, 1u);
    }
}

TEST_F(Fallback, AProxyRouteThatGetsAServerErrorStopsTheFallback) {
    testing::TinyProxy proxy({server.port()});
    testing::MicroSocks socks;
    env.set("ALL_PROXY", proxy.url());
    server.answer_next(testing::html_answer(200, "portal"));
    server.answer_next(testing::html_answer(502, "bad gateway"));
    const auto r = run({socks.url()});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), unexpected_answer(502, "not a Zorvan API response: bad gateway", true));
    EXPECT_EQ(routes_tried.size(), 2u);
}

TEST_F(Fallback, ALoopbackServerIsNeverRetriedThroughAProxy) {
    ReferenceServer local;
    local.answer_always(testing::html_answer(200, "portal"));
    testing::TinyProxy proxy({});
    env.set("ALL_PROXY", proxy.url());
    const std::string port = std::to_string(local.port());
    for (const std::string& base : {"http://LOCALHOST:" + port, "http://127.0.0.1:" + port}) {
        routes_tried.clear();
        const auto r = call_with_fallback<Named>(env, base, "0.3.4", {proxy.url()}, probe());
        ASSERT_FALSE(r.ok()) << base;
        EXPECT_EQ(r.error(), unexpected_answer(200, "not a Zorvan API response: portal", true));
        EXPECT_EQ(routes_tried.size(), 1u) << base;
    }
    EXPECT_EQ(local.requests().size(), 2u);
}

}  // namespace
}  // namespace zorvan::api
