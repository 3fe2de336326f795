// The connection fallback against the reference server, over https and over plain http, and real
// proxies. The server is addressed as zorvan.test (not a loopback name, so the fallback may use
// proxies); the test's client builder routes that name to 127.0.0.1 (port 443 to the https server,
// 80 to the plain one), and can make the direct route a dead end, as on a network where only a
// proxy gets through.
#include <gtest/gtest.h>

#include "named_record.hpp"
#include "platform/fake/fake_environment.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/fallback.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"

namespace zorvan::api {
namespace {

using testing::ReferenceServer;

const std::string kBase = "https://zorvan.test";
const std::string kPlainBase = "http://zorvan.test";
using Came = ApiError::Unexpected::Came;
constexpr Wire kWholeOverHttps{true, true};

class Fallback : public ::testing::Test {
protected:
    testing::TestCertificate cert;
    ReferenceServer server{cert.files()};
    ReferenceServer plain;
    win::fake::FakeEnvironment env;
    bool direct_blocked = false;
    std::uint16_t dead_port = testing::free_port();
    std::vector<std::optional<std::string>> routes_tried;  // proxy url of each attempt

    ClientBuilder builder() {
        return [this](std::string_view base, std::string_view version, std::optional<Proxy> proxy) {
            const bool blocked = !proxy && direct_blocked;
            const std::uint16_t port = blocked ? dead_port : server.port();
            const std::uint16_t plain_port = blocked ? dead_port : plain.port();
            AgentTestRouting routing{{"zorvan.test:443:127.0.0.1:" + std::to_string(port),
                                      "zorvan.test:80:127.0.0.1:" + std::to_string(plain_port)},
                                     cert.pem()};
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

// Over https, once the whole body went out, only the server's side can answer: whatever comes
// (a refusal, a web page of any status, a reset, a redirect, a record that does not read), the
// server may have acted on it, so no other route sends it again.
TEST_F(Fallback, OverHttpsNothingIsSentAgainAfterAWholeBody) {
    testing::TinyProxy proxy({server.port()});
    env.set("HTTPS_PROXY", proxy.url());
    const auto page = [](std::uint16_t status, const std::string& body) {
        return unexpected_answer(status, "not a Zorvan API response: " + body, Came::Page, kWholeOverHttps);
    };
    struct Case {
        testing::ScriptedAnswer answer;
        std::optional<ApiError> expected;  // none: a Network failure after the whole body
    };
    const Case cases[] = {
        {testing::json_answer(400, R"({"error":{"code":"invalid_code","message":"wrong code"}})"),
         ApiError{ApiError::Api{"invalid_code", "wrong code", std::nullopt, 400, true}}},
        {testing::html_answer(200, "<html>status page</html>"), page(200, "<html>status page</html>")},
        {testing::html_answer(404, "not here"), page(404, "not here")},
        {testing::html_answer(429, "slow down"), page(429, "slow down")},
        {testing::html_answer(503, "down"), page(503, "down")},
        {testing::json_answer(200, R"({"nom":"first"})"),
         refused_record(200, "missing field `name` at line 1 column 15", kWholeOverHttps)},
        {testing::redirect_answer(307, "https://zorvan.test/api/v1/sessions"), redirect_answer(307, kWholeOverHttps)},
        {testing::dropped_connection(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.status);
        routes_tried.clear();
        const std::size_t before = server.requests().size();
        server.answer_next(c.answer);
        const auto r = run({proxy.url()});
        ASSERT_FALSE(r.ok());
        if (c.expected) {
            EXPECT_EQ(r.error(), *c.expected) << format_api_error(r.error());
        } else {
            ASSERT_TRUE(r.error().is<ApiError::Network>()) << format_api_error(r.error());
            EXPECT_TRUE(r.error().as<ApiError::Network>().body_sent);
            EXPECT_EQ(failure_meaning(r.error()).reach, Reach::Lost);
        }
        EXPECT_EQ(routes_tried.size(), 1u);
        EXPECT_EQ(server.requests().size() - before, 1u);
    }
}

// Over plain http a captive portal can answer in the server's place, after the whole body too:
// its page, or its redirect to its own address, moves on to the next route (here a SOCKS proxy,
// through which the request reaches the server). A redirect within the server's own origin came
// from the server: it stops there.
TEST_F(Fallback, OverPlainHttpAPortalsAnswerGoesOnToTheProxies) {
    testing::MicroSocks socks;
    env.set("ALL_PROXY", socks.url());
    const testing::ScriptedAnswer portals[] = {
        testing::html_answer(200, "<html>sign in to the hotel network</html>"),
        testing::redirect_answer(302, "http://portal.test/login"),
    };
    for (const auto& answer : portals) {
        SCOPED_TRACE(answer.status);
        routes_tried.clear();
        const std::size_t before = plain.requests().size();
        plain.answer_next(answer);
        plain.answer_next(testing::json_answer(200, R"({"name":"through"})"));
        const auto r = run({}, kPlainBase);
        ASSERT_TRUE(r.ok()) << format_api_error(r.error());
        EXPECT_EQ(r->answer.name, "through");
        EXPECT_TRUE(r->client.has_proxy());
        EXPECT_EQ(routes_tried.size(), 2u);
        EXPECT_EQ(plain.requests().size() - before, 2u);
    }
    routes_tried.clear();
    plain.answer_next(testing::redirect_answer(307, "/api/v1/sessions"));
    const auto own = run({}, kPlainBase);
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(failure_meaning(own.error()).reach, Reach::Lost);
    EXPECT_EQ(routes_tried.size(), 1u);
}

// A question without a body (a record's status, as the refresh asks it) answered by a portal's
// redirect to its own address is not followed, and goes on to the next route, where the server
// answers: nothing was sent that could be acted on twice.
TEST_F(Fallback, AQuestionRedirectedByAPortalGoesOnToTheProxies) {
    testing::MicroSocks socks;
    env.set("ALL_PROXY", socks.url());
    for (const std::string& base : {kBase, kPlainBase}) {
        SCOPED_TRACE(base);
        ReferenceServer& at = base == kBase ? server : plain;
        at.answer_next(testing::redirect_answer(302, "http://portal.test/login?next=/api/v1/sessions/s"));
        at.answer_next(testing::json_answer(200, R"({"name":"asked"})"));
        routes_tried.clear();
        const auto r = call_with_fallback<Named>(
            env, base, "0.3.4", {},
            [this](const ApiClient& client) {
                routes_tried.push_back(client.has_proxy() ? std::optional(client.proxy()->address.url())
                                                          : std::nullopt);
                return call_api<Named>(client, ApiRequest{"GET", "/api/v1/sessions/s", "tok", std::nullopt});
            },
            builder());
        ASSERT_TRUE(r.ok()) << format_api_error(r.error());
        EXPECT_EQ(r->answer.name, "asked");
        EXPECT_EQ(routes_tried.size(), 2u);
    }
}

// A proxy that wants its login refuses the route: over https it refuses the tunnel, over plain
// http it answers 407 and drops the connection with the request's body unread. Nothing reached the
// server; the refusal, the one thing the person can cure, is what the fallback reports.
TEST_F(Fallback, AProxysRefusalIsReportedAsTheProxys) {
    direct_blocked = true;
    testing::TinyProxy proxy({server.port()}, testing::Credentials{"zorvan", "secret"});
    env.set("ALL_PROXY", proxy.url());
    for (const std::string& base : {kBase, kPlainBase}) {
        SCOPED_TRACE(base);
        routes_tried.clear();
        const auto r = run({}, base);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(failure_meaning(r.error()).reach, Reach::ProxyRefused) << format_api_error(r.error());
        EXPECT_EQ(r.error().status(), 407) << format_api_error(r.error());
        EXPECT_NE(failure_words(r.error()).find("it asks for a login"), std::string::npos) << failure_words(r.error());
        EXPECT_EQ(routes_tried.size(), 2u);
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(Fallback, AProxyRouteThatGetsAServerErrorStopsTheFallback) {
    testing::MicroSocks first;
    testing::MicroSocks second;
    env.set("ALL_PROXY", first.url());
    plain.answer_next(testing::html_answer(200, "portal"));
    plain.answer_next(testing::html_answer(502, "bad gateway"));
    const auto r = run({second.url()}, kPlainBase);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              unexpected_answer(502, "not a Zorvan API response: bad gateway", Came::Page, Wire{true, false}));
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
        EXPECT_EQ(r.error(),
                  unexpected_answer(200, "not a Zorvan API response: portal", Came::Page, Wire{true, false}));
        EXPECT_EQ(routes_tried.size(), 1u) << base;
    }
    EXPECT_EQ(local.requests().size(), 2u);
}

}  // namespace
}  // namespace zorvan::api
