// Redirects on the wire, against two loopback servers: the client's own origin and another one
// (the same machine under the name localhost, on another port). A request with a body follows
// no redirect; a GET follows one only within its own origin, at most ten; nothing reaches the
// other origin, and its answers are never taken.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "named_record.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_client.hpp"
#include "server_api/failure_meaning.hpp"
#include "support/print.hpp"
#include "support/reference_server.hpp"

namespace zorvan::api {
namespace redirect_tests {
namespace {

using testing::RecordedRequest;
using testing::ReferenceServer;
using testing::ScriptedAnswer;

struct TwoOrigins {
    ReferenceServer own;
    ReferenceServer other;
    ApiClient client = build_api_client(own.url(), "0.3.4", std::nullopt);

    TwoOrigins() { other.answer_always(testing::json_answer(200, R"({"name":"other"})")); }
    std::string own_port() const { return std::to_string(own.port()); }
    std::string other_origin() const { return "http://localhost:" + std::to_string(other.port()); }
};

TEST(Redirects, ARequestWithABodyFollowsNoneAndTheRedirectIsItsAnswer) {
    TwoOrigins o;
    const std::string own_absolute = o.own.url() + "/api/v1/sessions";
    const std::string elsewhere = o.other_origin() + "/api/v1/sessions";
    std::size_t own_seen = 0;
    for (const char* method : {"POST", "PUT"}) {
        for (const int status : {301, 302, 303, 307, 308}) {
            for (const std::string& location : {own_absolute, std::string("/api/v1/sessions"), elsewhere}) {
                SCOPED_TRACE(std::string(method) + " " + std::to_string(status) + " to " + location);
                o.own.answer_next(testing::redirect_answer(status, location));
                const auto r =
                    call_api<Named>(o.client, ApiRequest{method, "/api/v1/sessions", "tok", R"({"report":1})"});
                ASSERT_FALSE(r.ok());
                // Over plain http a redirect elsewhere may be a portal's; one within the origin is the server's.
                EXPECT_EQ(r.error(), redirect_answer(status, Wire{true, false}, location == elsewhere));
                EXPECT_EQ(format_api_error(r.error()).find("localhost"), std::string::npos);
                EXPECT_EQ(o.own.requests().size(), ++own_seen) << "the body went out again";
            }
        }
    }
    EXPECT_TRUE(o.other.requests().empty());
}

TEST(Redirects, AGetFollowsWithinItsOriginOnly) {
    TwoOrigins o;
    const std::string port = o.own_port();
    o.own.answer_with([&](const RecordedRequest& r) -> std::optional<ScriptedAnswer> {
        if (r.target == "/moved") return testing::json_answer(200, R"({"name":"moved"})");
        if (r.target == "/absolute") return testing::redirect_answer(301, o.own.url() + "/moved");
        if (r.target == "/relative") return testing::redirect_answer(302, "moved");
        if (r.target == "/letter-case") return testing::redirect_answer(307, "HTTP://127.0.0.1:" + port + "/moved");
        if (r.target == "/permanent") return testing::redirect_answer(308, "/moved");
        if (r.target == "/other-host") return testing::redirect_answer(308, o.other_origin() + "/moved");
        if (r.target == "/other-port")
            return testing::redirect_answer(307, "http://127.0.0.1:" + std::to_string(o.other.port()) + "/moved");
        if (r.target == "/other-scheme") return testing::redirect_answer(302, "https://127.0.0.1:" + port + "/moved");
        if (r.target == "/then-away") return testing::redirect_answer(303, "/other-host");
        return std::nullopt;
    });
    struct Case {
        const char* path;
        int redirect_status;  // 0: followed to /moved
        std::size_t requests;
    };
    const Case cases[] = {
        {"/absolute", 0, 2},       {"/relative", 0, 2},     {"/letter-case", 0, 2},
        {"/permanent", 0, 2},      {"/other-host", 308, 1}, {"/other-port", 307, 1},
        {"/other-scheme", 302, 1}, {"/then-away", 308, 2},  // followed within the origin, then not out of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = o.own.requests().size();
        const auto r = call_api<Named>(o.client, ApiRequest{"GET", c.path, "tok", std::nullopt});
        if (c.redirect_status == 0) {
            ASSERT_TRUE(r.ok()) << format_api_error(r.error());
            EXPECT_EQ(r->name, "moved");
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), redirect_answer(c.redirect_status, {}, true));
            // Nothing was acted on: another route may try it.
            EXPECT_EQ(failure_meaning(r.error()).reach, Reach::Unusable);
            EXPECT_TRUE(failure_meaning(r.error()).another_route);
        }
        EXPECT_EQ(o.own.requests().size() - before, c.requests);
    }
    EXPECT_TRUE(o.other.requests().empty());
}

TEST(Redirects, TenAreFollowedWithinTheOriginAndAnEleventhIsASendFailure) {
    // /n redirects to /n+1; /stop answers.
    const auto chain = [](int answer_at) {
        return [answer_at](const RecordedRequest& r) -> std::optional<ScriptedAnswer> {
            const int n = std::stoi(r.target.substr(1));
            if (n == answer_at) return testing::json_answer(200, R"({"name":"end"})");
            return testing::redirect_answer(307, "/" + std::to_string(n + 1));
        };
    };
    ReferenceServer ten;
    ten.answer_with(chain(10));
    const auto followed = call_api<Named>(build_api_client(ten.url(), "0.3.4", std::nullopt),
                                          ApiRequest{"GET", "/0", std::nullopt, std::nullopt});
    ASSERT_TRUE(followed.ok()) << format_api_error(followed.error());
    EXPECT_EQ(ten.requests().size(), 11u);

    ReferenceServer eleven;
    eleven.answer_with(chain(11));
    const auto refused = call_api<Named>(build_api_client(eleven.url(), "0.3.4", std::nullopt),
                                         ApiRequest{"GET", "/0", std::nullopt, std::nullopt});
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(refused.error().is<ApiError::Network>()) << format_api_error(refused.error());
    EXPECT_FALSE(refused.error().as<ApiError::Network>().body_sent);
    EXPECT_EQ(eleven.requests().size(), 11u);
}

// The 30-second request limit holds for a GET and all its hops together: two hops within the
// origin, each well inside the limit, add up past it, and the request fails at the limit with
// words that name it, instead of the second hop's own answer taking what a fresh limit allows.
TEST(Redirects, TheRequestLimitHoldsForAllHopsTogether) {
    ReferenceServer slow;
    slow.answer_with([](const RecordedRequest& r) -> std::optional<ScriptedAnswer> {
        std::this_thread::sleep_for(std::chrono::seconds(16));
        if (r.target == "/1") return testing::json_answer(200, R"({"name":"end"})");
        return testing::redirect_answer(307, "/1");
    });
    const auto r = call_api<Named>(build_api_client(slow.url(), "0.3.4", std::nullopt),
                                   ApiRequest{"GET", "/0", std::nullopt, std::nullopt});
    ASSERT_FALSE(r.ok()) << "the second hop had a limit of its own";
    ASSERT_TRUE(r.error().is<ApiError::Network>()) << format_api_error(r.error());
    EXPECT_EQ(r.error().as<ApiError::Network>().text,
              "Timeout was reached: the request's limit of 30000 ms passed over its redirects");
}

// A followed redirect's own body and headers stay with it: the answer is the last hop's alone.
TEST(Redirects, AFollowedRedirectsBodyIsNotTheAnswers) {
    ReferenceServer own;
    own.answer_with([](const RecordedRequest& r) -> std::optional<ScriptedAnswer> {
        if (r.target == "/moved") return testing::ScriptedAnswer{200, "application/json", "", {}};
        ScriptedAnswer moved = testing::redirect_answer(301, "/moved");
        moved.content_type = "application/json";
        moved.body = R"({"name":"from the redirect"})";
        return moved;
    });
    const auto r = call_api<Named>(build_api_client(own.url(), "0.3.4", std::nullopt),
                                   ApiRequest{"GET", "/x", std::nullopt, std::nullopt});
    ASSERT_FALSE(r.ok()) << "the redirect's body was read as the answer";
    EXPECT_EQ(r.error(), refused_record(200, "EOF while parsing a value at line 1 column 0"));
    EXPECT_EQ(own.requests().size(), 2u);
}

TEST(Redirects, OriginsCompareAsTheClientConnects) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"http://zorvan.test/a", "HTTP://Zorvan.TEST:80/b?c", true},
        {"https://zorvan.test", "https://zorvan.test:443/x", true},
        {"http://[::1]:8080/", "http://[::1]:8080/x", true},
        {"https://zorvan.test", "http://zorvan.test:443/", false},
        {"http://zorvan.test:8080", "http://zorvan.test/", false},
        {"http://zorvan.test", "http://zorvan.test.evil/", false},
        {"http://zorvan.test", "http://zorvan.test@evil.test/", false},
        {"http://zorvan.test", "not an address", false},
        {"http://[fe80::1%25eth0]:80/", "http://[fe80::1%25eth0]/x", true},
        {"http://[fe80::1%25eth0]:80/", "http://[fe80::1%25eth1]:80/", false},
        {"http://[fe80::1]/", "http://[fe80::1%25eth1]/", false},
    };
    for (const Case& c : cases) {
        const auto first = origin_of(c.a);
        EXPECT_EQ(first && first == origin_of(c.b), c.same) << c.a << " / " << c.b;
    }
}

}  // namespace
}  // namespace redirect_tests
}  // namespace zorvan::api
