// What the client puts on the wire and how the transport's outcomes reach the answer rule,
// against the loopback reference server.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "named_record.hpp"
#include "server_api/api_client.hpp"
#include "server_api/error_body.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/reference_server.hpp"

namespace zorvan::api {
namespace {

using testing::ReferenceServer;

// Most tests use this client against the reference server's own URL, with std::nullopt as the
// third argument.
ApiClient direct(const ReferenceServer& server) { return build_api_client(server.url(), "0.3.4", std::nullopt); }

// A PUT with a token and a body must carry exactly five headers. The record's extra "extra" field
// must not stop Named from reading.
TEST(ClientWire, PutWithBearerAndBodyCarriesExactlyTheSpecifiedHeaders) {
    ReferenceServer server;
    server.answer_next(testing::json_answer(200, R"({"name":"ok","extra":[1,2]})"));
    const ApiRequest request{"PUT", "/api/v1/sessions/s-1/scan", "tok-123", R"({"a":1})"};
    const auto r = call_api<Named>(direct(server), request);
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(r->name, "ok");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].target, "/api/v1/sessions/s-1/scan");
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer tok-123");
    EXPECT_EQ(seen[0].header("user-agent"), "zorvan-desktop/0.3.4");
    // {"a":1} is seven bytes.
    EXPECT_EQ(seen[0].header("content-length"), "7");
    // Names are sorted because only the set of headers is asserted, not the order they went out
    // in.
    auto names = seen[0].header_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"authorization", "content-length", "content-type", "host", "user-agent"}));
}

TEST(ClientWire, LargeBodiesGoWithoutExpectContinue) {
    // libcurl asks for "100 Continue" before sending a body over 1 MiB unless told not to.
    ReferenceServer server;
    // A JSON string of 2 MiB plus its two quotes, 2097154 bytes, well over the 1 MiB point.
    const std::string body = "\"" + std::string(2 * 1024 * 1024, 'x') + "\"";
    for (const char* method : {"POST", "PUT"}) {
        ASSERT_TRUE(call_api_ignoring_answer(direct(server), ApiRequest{method, "/big", "t", body}).ok()) << method;
    }
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen) {
        EXPECT_FALSE(r.header("expect")) << r.method;
        // Content-Length must match the full size, and the whole body must arrive, for both
        // methods.
        EXPECT_EQ(r.header("content-length"), std::to_string(body.size())) << r.method;
        EXPECT_EQ(r.body.size(), body.size()) << r.method;
        EXPECT_TRUE(r.body == body) << r.method;  // not printed: two megabytes
    }
}

// A GET with a token must send no Content-Type or Content-Length. A POST with no token must send
// no Authorization header.
TEST(ClientWire, GetWithoutBodyAndPostWithoutToken) {
    ReferenceServer server;
    const auto client = direct(server);
    ASSERT_TRUE(call_api_ignoring_answer(client, ApiRequest{"GET", "/api/v1/sessions/x", "t", std::nullopt}).ok());
    ASSERT_TRUE(call_api_ignoring_answer(client, ApiRequest{"POST", "/api/v1/diagnostics", std::nullopt, "{}"}).ok());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].body, "");
    auto get_names = seen[0].header_names();
    std::sort(get_names.begin(), get_names.end());
    EXPECT_EQ(get_names, (std::vector<std::string>{"authorization", "host", "user-agent"}));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "{}");
    EXPECT_FALSE(seen[1].header("authorization"));
    auto post_names = seen[1].header_names();
    std::sort(post_names.begin(), post_names.end());
    EXPECT_EQ(post_names, (std::vector<std::string>{"content-length", "content-type", "host", "user-agent"}));
}

// Only trailing slashes are dropped from the base. The path, query included, is appended byte for
// byte.
TEST(ClientWire, BaseLosesTrailingSlashesAndPathsGoOutUnescaped) {
    ReferenceServer server;
    const auto client = build_api_client(server.url() + "/prefix///", "0.3.4", std::nullopt);
    EXPECT_EQ(client.base, server.url() + "/prefix");
    ASSERT_TRUE(call_api_ignoring_answer(client, ApiRequest{"GET", "/api/v1/sessions/a/b?c=d", std::nullopt, {}}).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/prefix/api/v1/sessions/a/b?c=d");
    EXPECT_EQ(trim_trailing_slashes("///"), "");
    // The last character here is a space, not a slash, so nothing is trimmed; spaces are not
    // removed either.
    EXPECT_EQ(trim_trailing_slashes(" https://x/ "), " https://x/ ");
}

// Any refused token must fail as a Network error before a connection is made, so the server must
// record no request at all.
TEST(ClientWire, TokenIsCheckedBeforeAnythingIsSent) {
    ReferenceServer server;
    const auto client = direct(server);
    // std::string("a\0b", 3) keeps the NUL byte, which a plain string literal would end at.
    for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3), "a\x7f"}) {
        const auto r = call_api_ignoring_answer(client, ApiRequest{"GET", "/x", bad, std::nullopt});
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().is<ApiError::Network>()) << format_api_error(r.error());
    }
    EXPECT_TRUE(server.requests().empty());

    // TAB, printable ASCII and UTF-8 bytes pass and go out as they are.
    const std::string good = "t\tok-\xd8\xb2\xd9\x88";
    // A TAB, printable ASCII and bytes above ASCII pass, and must reach the server unchanged after
    // "Bearer ".
    ASSERT_TRUE(call_api_ignoring_answer(client, ApiRequest{"GET", "/x", good, std::nullopt}).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer " + good);
}

// A 4xx or 5xx status is an answer to be read, not a transport failure. The JSON envelope becomes
// an Api error, while the HTML becomes a page.
TEST(ClientWire, ErrorStatusesAreAnswersNotSendFailures) {
    ReferenceServer server;
    server.answer_next(testing::json_answer(404, R"({"error":{"code":"not_found","message":"no such session"}})"));
    server.answer_next(testing::html_answer(500, "<h1>boom</h1>"));
    const auto client = direct(server);
    const auto a = call_api<Named>(client, ApiRequest{"GET", "/a", std::nullopt, {}});
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error(), (ApiError{ApiError::Api{"not_found", "no such session", std::nullopt, 404}}));
    const auto b = call_api<Named>(client, ApiRequest{"GET", "/b", std::nullopt, {}});
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(),
              unexpected_answer(500, "not a Zorvan API response: <h1>boom</h1>", ApiError::Unexpected::Came::Page));
}

// Each base must fail as a Network error at the send. An empty base after trimming, a leading
// space, a trailing space, an ftp scheme, or a port from free_port all fail this way.
TEST(ClientWire, UnusableBaseAddressesFailAtTheSend) {
    const std::uint16_t dead = testing::free_port();
    for (const std::string& base :
         {std::string("///"), std::string(" http://127.0.0.1:1"), "http://127.0.0.1:" + std::to_string(dead) + " ",
          std::string("ftp://127.0.0.1/"), "http://127.0.0.1:" + std::to_string(dead)}) {
        const auto r = call_api_ignoring_answer(build_api_client(base, "0.3.4", std::nullopt),
                                                ApiRequest{"GET", "/api/v1/x", std::nullopt, {}});
        ASSERT_FALSE(r.ok()) << base;
        EXPECT_TRUE(r.error().is<ApiError::Network>()) << base << ": " << format_api_error(r.error());
    }
}

// The server behind each base is live, so a failure can only come from the base's form. Its
// request list must stay empty.
TEST(ClientWire, ABaseThatIsNoAddressReachesNoServer) {
    // A live server behind each: the failure must come from the address, not from the route.
    ReferenceServer server;
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string& base :
         {host, "user:pw@" + host, " http://" + host, "http://" + host + " ", "http ://" + host, "http:" + host}) {
        const auto r = call_api_ignoring_answer(build_api_client(base, "0.3.4", std::nullopt),
                                                ApiRequest{"PUT", "/api/v1/x", "tok", "{}"});
        EXPECT_FALSE(r.ok()) << base;
        // The guard keeps r.error() from being read when the call unexpectedly succeeded.
        if (!r.ok()) {
            EXPECT_TRUE(r.error().is<ApiError::Network>()) << base << ": " << format_api_error(r.error());
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// The client does not trust the test certificate's issuer, so the TLS handshake fails before any
// request is recorded.
TEST(ClientWire, AnUnknownCertificateAuthorityIsANetworkFailure) {
    testing::TestCertificate cert;
    ReferenceServer server(cert.files());
    const auto r = call_api_ignoring_answer(direct(server), ApiRequest{"GET", "/x", std::nullopt, {}});
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<ApiError::Network>());
    EXPECT_TRUE(server.requests().empty());
}

TEST(ClientWire, ADirectClientIgnoresTheProxyEnvironment) {
    ReferenceServer server;
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_port());
    // Every proxy variable points at a port with nothing meant to answer. If the direct client
    // used any of them, the call would fail.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) setenv(name, dead.c_str(), 1);
    const auto r = call_api_ignoring_answer(direct(server), ApiRequest{"GET", "/x", std::nullopt, {}});
    // The variables are removed before the expectations, so a failing check cannot leave them set
    // for later tests.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
    EXPECT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(server.requests().size(), 1u);
}

// Eight threads of five calls each, 40 in all, share one client. Every call must succeed and every
// request must reach the server.
TEST(ClientWire, OneClientServesSeveralThreadsAtOnce) {
    ReferenceServer server;
    const auto client = direct(server);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop variable changes while the threads run; the client and the
        // counter are shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const auto path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                if (call_api_ignoring_answer(client, ApiRequest{"GET", path, std::nullopt, {}}).ok()) ++ok;
            }
        });
    }
    // All threads are joined before the counts are read.
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok.load(), 40);
    EXPECT_EQ(server.requests().size(), 40u);
}

}  // namespace
}  // namespace zorvan::api
