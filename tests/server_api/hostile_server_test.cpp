// The real client against hostile servers on 127.0.0.1: answers too large or never ending,
// dripped or withheld, JSON too deep or too wide, wrong content types, redirects to other
// hosts and down to plain http, rate limits with Retry-After, certificates that must not be
// trusted, and answers that would carry a token onto the page. Each case asserts the sound
// outcome; none measures time (a silent peer ends by closing).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "named_record.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_client.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/scan_upload.hpp"
#include "server_api/sessions.hpp"
#include "support/dropping_listener.hpp"
#include "support/print.hpp"
#include "support/processes.hpp"
#include "support/raw_server.hpp"
#include "support/reference_server.hpp"
#include "support/routed_client.hpp"

namespace zorvan::api {
namespace {

using testing::RawConnection;
using testing::RawServer;
using testing::ReferenceServer;

ApiClient direct(const std::string& url) { return build_api_client(url, "0.3.4", std::nullopt); }

base::Result<Named, ApiError> get_named(const std::string& url) {
    return call_api<Named>(direct(url), ApiRequest{"GET", "/x", std::nullopt, std::nullopt});
}

std::string head(int status, std::string_view content_type, std::string_view extra = "") {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
    if (!content_type.empty()) h += "Content-Type: " + std::string(content_type) + "\r\n";
    h += std::string(extra);
    return h;
}

std::string whole(int status, std::string_view content_type, std::string_view body) {
    return head(status, content_type, "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n") +
           "\r\n" + std::string(body);
}

TEST(HostileServer, OversizedAndEndlessAnswersAreNetworkFailures) {
    // A declared length over the limit, sent in full.
    RawServer oversized([](RawConnection& c) {
        const std::size_t size = kMaxAnswerBody + 1;
        if (!c.send(head(200, "application/json", "Content-Length: " + std::to_string(size) + "\r\n") + "\r\n")) return;
        const std::string block(64 * 1024, ' ');
        for (std::size_t sent = 0; sent < size; sent += block.size()) {
            if (!c.send(std::string_view(block).substr(0, std::min(block.size(), size - sent)))) return;
        }
    });
    // A chunked body that never ends: the client must stop reading, not the server.
    RawServer endless([](RawConnection& c) {
        if (!c.send(head(200, "application/json", "Transfer-Encoding: chunked\r\n") + "\r\n")) return;
        const std::string chunk = "10000\r\n" + std::string(0x10000, '0') + "\r\n";
        while (c.send(chunk)) {
        }
    });
    for (const RawServer* server : {&oversized, &endless}) {
        const auto r = get_named(server->url());
        ASSERT_FALSE(r.ok());
        ASSERT_TRUE(r.error().is<ApiError::Network>()) << format_api_error(r.error());
        EXPECT_EQ(r.error().as<ApiError::Network>().text, "the answer's body is larger than 10485760 bytes");
    }

    // Exactly the limit of tiny values is read (leanly) and refused as no record.
    std::string zeros = "[";
    while (zeros.size() + 3 <= kMaxAnswerBody) zeros += zeros.size() > 1 ? ",0" : "0";
    zeros += "]";
    ASSERT_LE(zeros.size(), kMaxAnswerBody);
    ReferenceServer full;
    full.answer_next(testing::json_answer(200, zeros));
    const auto r = get_named(full.url());
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<ApiError::Unexpected>());
    EXPECT_EQ(r.error().as<ApiError::Unexpected>().body.substr(0, 15), "invalid length ");
}

TEST(HostileServer, DrippedAnswersAreReadWholeAndCutOrSilentOnesFail) {
    const std::string body = R"({"name":"dripped","pad":")" + std::string(200, 'p') + "\"}";
    RawServer drip([&](RawConnection& c) {
        for (const char b : whole(200, "application/json", body)) {
            if (!c.send(std::string_view(&b, 1))) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto dripped = get_named(drip.url());
    ASSERT_TRUE(dripped.ok()) << format_api_error(dripped.error());
    EXPECT_EQ(dripped->name, "dripped");

    RawServer cut([](RawConnection& c) {
        (void)c.send(head(200, "application/json", "Content-Length: 1000\r\n") + "\r\n{\"name\":");
    });
    RawServer silent([](RawConnection&) {});  // reads the request, then closes without a word
    RawServer garbage([](RawConnection& c) { (void)c.send("hello there\r\n\r\n"); });
    for (const RawServer* server : {&cut, &silent, &garbage}) {
        const auto r = get_named(server->url());
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().is<ApiError::Network>()) << format_api_error(r.error());
        EXPECT_EQ(failure_meaning(r.error()).kind, FailureKind::Network);
    }
}

TEST(HostileServer, DeepAndWideJsonIsAnOrdinaryDecodeFailure) {
    struct Case {
        std::string body;
        std::string fault_start;
    };
    std::string wide = "{";
    for (int i = 0; i < 300'000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[]";
    wide += "}";
    std::string repeated = "{";
    for (int i = 0; i < 100'000; ++i) repeated += i ? ",\"name\":\"x\"" : "\"name\":\"x\"";
    repeated += "}";
    const Case cases[] = {
        {std::string(200'000, '[') + std::string(200'000, ']'), "recursion limit exceeded at line 1 column 129"},
        {std::string(200'000, '{'), "key must be a string at line 1 column 2"},
        {wide, "missing field `name`"},
        {repeated, "duplicate field `name`"},
    };
    for (const auto& c : cases) {
        ReferenceServer server;
        server.answer_next(testing::json_answer(200, c.body));
        const auto r = get_named(server.url());
        ASSERT_FALSE(r.ok());
        ASSERT_TRUE(r.error().is<ApiError::Unexpected>()) << format_api_error(r.error());
        EXPECT_EQ(r.error().as<ApiError::Unexpected>().body.substr(0, c.fault_start.size()), c.fault_start);
    }
}

TEST(HostileServer, OnlyAnExactJsonContentTypeIsReadAsAnAnswer) {
    struct Case {
        std::string content_type;  // empty: no header
        bool json;
    };
    const Case cases[] = {
        {"application/json; charset=utf-8", true},
        {"Application/JSON", false},
        {"text/json", false},
        {"text/html", false},
        {"", false},
        {"application/json\x80", false},
        {"application/json\x01", false},
    };
    for (const auto& c : cases) {
        RawServer server([&](RawConnection& conn) { (void)conn.send(whole(200, c.content_type, R"({"name":"n"})")); });
        const auto r = get_named(server.url());
        EXPECT_EQ(r.ok(), c.json) << c.content_type;
        if (!r.ok() && r.error().is<ApiError::Unexpected>()) {
            EXPECT_EQ(r.error().as<ApiError::Unexpected>().body, R"(not a Zorvan API response: {"name":"n"})")
                << c.content_type;
        }
    }
}

// An https origin named zorvan.test with a throwaway authority the client is told to trust;
// other.test (plain http) is another host on another port.
struct SecureOrigin {
    testing::TestCertificate cert;
    ReferenceServer origin{cert.files()};
    ReferenceServer other;
    ApiClient client = testing::build_routed_api_client(
        "https://zorvan.test:" + std::to_string(origin.port()), "0.3.4", std::nullopt,
        AgentTestRouting{
            {"zorvan.test:" + std::to_string(origin.port()) + ":127.0.0.1:" + std::to_string(origin.port()),
             "other.test:" + std::to_string(other.port()) + ":127.0.0.1:" + std::to_string(other.port())},
            cert.pem()});
};

TEST(HostileServer, NoRedirectLeadsFromHttpsDownToPlainHttp) {
    for (const char* method : {"PUT", "GET"}) {
        for (const int status : {301, 302, 307, 308, 0}) {
            SCOPED_TRACE(std::string(method) + " " + std::to_string(status));
            SecureOrigin s;
            const std::string other = "http://other.test:" + std::to_string(s.other.port()) + "/grade";
            s.origin.answer_next(
                testing::redirect_answer(status ? status : 307, status ? other : "ftp://other.test/grade"));
            s.other.answer_always(testing::json_answer(200, R"({"claimExpiresAt":"x","grade":{"partial":false}})"));
            const std::optional<std::string> body =
                method == std::string("PUT") ? std::optional(R"({"report":1})") : std::nullopt;
            const auto r = call_api<UploadResult>(s.client, ApiRequest{method, "/api/v1/sessions/s/scan", "tok", body});
            ASSERT_FALSE(r.ok());
            // Another origin whatever its Location says; over https, after a whole body, the server's own answer.
            EXPECT_EQ(r.error(), redirect_answer(status ? status : 307, Wire{body.has_value(), true}, true));
            EXPECT_EQ(failure_meaning(r.error()).reach, body ? Reach::Lost : Reach::Unusable);
            EXPECT_EQ(format_api_error(r.error()).find("other.test"), std::string::npos);
            EXPECT_TRUE(s.other.requests().empty()) << "the request went out in clear text";
            EXPECT_EQ(s.origin.requests().size(), 1u);
        }
    }

    // Within its own https origin (the host named in any letter case) a GET is followed; the same
    // server under another name is another origin.
    SecureOrigin s;
    const std::string port = std::to_string(s.origin.port());
    s.origin.answer_with([&](const testing::RecordedRequest& req) -> std::optional<testing::ScriptedAnswer> {
        if (req.target == "/moved") return testing::json_answer(200, R"({"name":"moved"})");
        if (req.target == "/elsewhere") return testing::redirect_answer(308, "https://127.0.0.1:" + port + "/moved");
        return testing::redirect_answer(308, "https://ZORVAN.test:" + port + "/moved");
    });
    const auto r = call_api<Named>(s.client, ApiRequest{"GET", "/x", "tok", std::nullopt});
    ASSERT_TRUE(r.ok()) << format_api_error(r.error());
    EXPECT_EQ(r->name, "moved");
    const auto elsewhere = call_api<Named>(s.client, ApiRequest{"GET", "/elsewhere", "tok", std::nullopt});
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error(), redirect_answer(308, Wire{false, true}, true));
    EXPECT_EQ(s.origin.requests().size(), 3u);
}

TEST(HostileServer, ARateLimitWithRetryAfterIsReportedNotWaitedFor) {
    ReferenceServer server;
    auto answer = testing::json_answer(429, R"({"error":{"code":"rate_limited","message":"slow down"}})");
    answer.headers.push_back({"Retry-After", "86400"});
    server.answer_always(answer);
    const auto r = get_named(server.url());
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<ApiError::Api>());
    EXPECT_EQ(format_api_error(r.error()), "slow down (rate_limited, HTTP 429)");
    EXPECT_EQ(failure_meaning(r.error()).kind, FailureKind::RateLimited);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HostileServer, CertificatesThatMustNotBeTrustedAreNetworkFailures) {
    testing::TestCertificate cert;
    ReferenceServer server(cert.files());
    const std::string port = std::to_string(server.port());
    // An authority the built-in roots do not know.
    const auto unknown =
        call_api<Named>(direct("https://127.0.0.1:" + port), ApiRequest{"GET", "/x", std::nullopt, {}});
    // A trusted authority, but a certificate for another name.
    const auto other_name = call_api<Named>(
        testing::build_routed_api_client("https://other.test:" + port, "0.3.4", std::nullopt,
                                         AgentTestRouting{{"other.test:" + port + ":127.0.0.1:" + port}, cert.pem()}),
        ApiRequest{"GET", "/x", std::nullopt, {}});
    for (const auto* r : {&unknown, &other_name}) {
        ASSERT_FALSE(r->ok());
        EXPECT_TRUE(r->error().is<ApiError::Network>()) << format_api_error(r->error());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HostileServer, NoTokenRidesInAnErrorText) {
    const std::string token = "tok-7f3a9c1e5b";
    // A session answer carries its own upload token: whatever goes wrong with it, its bytes
    // stay out of the texts, which name only the length.
    struct Case {
        testing::ScriptedAnswer answer;
    };
    const std::string html = "<html>uploadToken=" + token + "</html>";
    const std::string bad_envelope = R"({"uploadToken":")" + token + R"("})";
    for (const auto& answer :
         {testing::html_answer(200, html), testing::html_answer(503, html), testing::json_answer(400, bad_envelope)}) {
        ReferenceServer server;
        server.answer_next(answer);
        const auto r = create_session(direct(server.url()));
        ASSERT_FALSE(r.ok());
        const std::string text = format_api_error(r.error());
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(answer.body.size()) + " bytes, not shown"), std::string::npos) << text;
    }

    // Any other answer is shown in part, but never with the token the request carried.
    ReferenceServer server;
    server.answer_next(testing::html_answer(502, std::string(100, '.') + "Bearer " + token));
    server.answer_next(
        testing::json_answer(401, R"({"error":{"code":"bad_token","message":"token )" + token + R"( is unknown"}})"));
    for (int i = 0; i < 2; ++i) {
        const auto r = call_api<Named>(direct(server.url()), ApiRequest{"PUT", "/x", token, "{}"});
        ASSERT_FALSE(r.ok());
        const std::string text = format_api_error(r.error());
        EXPECT_EQ(text.find(token.substr(0, 4)), std::string::npos) << text;
        EXPECT_NE(text.find(i == 0 ? "Bearer [upload" : "token [upload token] is unknown"), std::string::npos) << text;
    }
}

// Whether a request that got no answer had sent its body whole: only then may the server have
// acted on it (an upload it took but never answered). Refused, dropped before the body was read,
// or without a body: never.
TEST(HostileServer, AFailureSaysWhetherTheBodyWentOutWhole) {
    RawServer reset_after_body([](RawConnection&) {});  // reads the request whole, closes silently
    RawServer cut_answer([](RawConnection& c) {
        (void)c.send(head(200, "application/json", "Content-Length: 100\r\n") + "\r\n{\"name\":");
    });
    RawServer oversized([](RawConnection& c) {
        if (!c.send(head(200, "application/json", "Content-Length: " + std::to_string(kMaxAnswerBody + 1) + "\r\n") +
                    "\r\n"))
            return;
        const std::string block(64 * 1024, ' ');
        for (std::size_t sent = 0; sent <= kMaxAnswerBody; sent += block.size()) {
            if (!c.send(block)) return;
        }
    });
    testing::DroppingListener dropped;  // closes each connection before reading a byte
    struct Case {
        const char* what;
        std::string url;
        std::string method;
        std::optional<std::string> body;
        bool body_sent;
    };
    const std::string small = R"({"a":1})";
    // Far more than the socket buffers take, so the body cannot go out before the close is seen.
    const std::string large(std::size_t{16} * 1024 * 1024, 'x');
    const std::vector<Case> cases = {
        {"reset after the body was read", reset_after_body.url(), "PUT", small, true},
        {"answer cut off after the body was read", cut_answer.url(), "PUT", small, true},
        {"answer too large after the body was read", oversized.url(), "PUT", small, true},
        {"no body, reset", reset_after_body.url(), "GET", std::nullopt, false},
        {"closed before the body was read", dropped.url(), "PUT", large, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sent = direct(c.url).agent->send(HttpRequest{c.method, c.url + "/x", {}, c.body});
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.error().body_sent, c.body_sent) << sent.error().text;
        // The same fact reaches the API error the upload step judges.
        const auto api = call_api_ignoring_answer(direct(c.url), ApiRequest{c.method, "/x", std::nullopt, c.body});
        ASSERT_FALSE(api.ok());
        ASSERT_TRUE(api.error().is<ApiError::Network>());
        EXPECT_EQ(api.error().as<ApiError::Network>().body_sent, c.body_sent);
    }
    // A refused connection: nothing went out.
    std::string closed_url;
    {
        ReferenceServer once;
        closed_url = once.url();
    }
    const auto refused_send = direct(closed_url).agent->send(HttpRequest{"PUT", closed_url + "/x", {}, small});
    ASSERT_FALSE(refused_send.ok());
    EXPECT_FALSE(refused_send.error().body_sent) << refused_send.error().text;
}

// libcurl sends a request again by itself when a connection it reused closes before the first
// byte of the answer. A request that changes something on the server must go out once: here the
// server answers a GET on a connection it keeps open, then reads the next request whole and
// closes without a word. The request is seen once, and its failure says its body went out.
TEST(HostileServer, ARequestThatChangesSomethingIsSentOnceAlsoWhenItsConnectionWasReused) {
    std::atomic<int> changes{0};
    RawServer server([&](RawConnection& c) {
        for (;;) {
            if (c.request().starts_with("GET ")) {
                if (!c.send(head(200, "application/json", "Content-Length: 2\r\n") + "\r\n{}")) return;
                if (!c.read_next_request()) return;
                continue;
            }
            ++changes;
            return;  // read whole, then closed without an answer
        }
    });
    for (const char* method : {"PUT", "POST"}) {
        SCOPED_TRACE(method);
        changes = 0;
        const ApiClient client = direct(server.url());
        const auto got = client.agent->send(HttpRequest{"GET", server.url() + "/x", {}, std::nullopt});
        ASSERT_TRUE(got.ok()) << got.error().text;
        const auto sent = client.agent->send(HttpRequest{method, server.url() + "/x", {}, std::string(R"({"a":1})")});
        ASSERT_FALSE(sent.ok());
        EXPECT_TRUE(sent.error().body_sent) << sent.error().text;
        EXPECT_EQ(changes.load(), 1);
        // A GET may go out again: one that follows still gets its answer on the kept connection.
        EXPECT_TRUE(client.agent->send(HttpRequest{"GET", server.url() + "/x", {}, std::nullopt}).ok());
    }
}

}  // namespace
}  // namespace zorvan::api
