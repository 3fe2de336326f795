#pragma once
// The HTTPS client under every server request: libcurl with fixed settings. One easy handle per
// request; the connection pool lives in a share handle owned by the agent, so every request of
// one client reuses its open connections, whatever thread sends it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "server_api/origin.hpp"
#include "server_api/proxy.hpp"
#include "server_api/send_stage.hpp"

namespace zorvan::api {

inline constexpr long kRequestTimeoutMs = 30'000;
inline constexpr long kConnectTimeoutMs = 8'000;
// Redirects a GET follows within its own origin; one more is a send failure.
inline constexpr int kMaxRedirects = 10;
inline constexpr std::size_t kMaxAnswerBody = std::size_t{10} * 1024 * 1024;

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", "PUT", ...
    std::string url;
    std::vector<HttpHeader> headers;  // sent as given; nothing else beyond what HTTP needs
    std::optional<std::string> body;
};

struct HttpAnswer {
    std::uint16_t status = 0;
    std::vector<HttpHeader> headers;  // of the final answer, after any redirect followed
    std::string body;                 // raw bytes, at most kMaxAnswerBody
    // The request's body had gone out whole before the answer came (false without a body): an
    // answer that cannot be used then leaves open whether the server acted on the request.
    bool body_sent = false;
    bool secure = false;     // the address was https
    bool elsewhere = false;  // a redirect whose Location leads to another origin

    // Value of the first header with that name (names compared without ASCII case).
    const std::string* header(std::string_view name) const;
};

struct AgentSettings {
    std::string user_agent;
    std::optional<Proxy> proxy;  // none: direct, the proxy environment variables ignored
};

// Test-only routing: never set by the program itself. connect_to entries follow libcurl's
// "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" form (also the target of a proxy tunnel);
// trusted_roots_pem replaces the built-in roots.
struct AgentTestRouting {
    std::vector<std::string> connect_to;
    std::optional<std::string> trusted_roots_pem;
};

// Why a request got no answer that could be read: the client's description, and how far the
// request got. Only a request whose body had gone out whole may have reached the server's
// handler: a refused connection, or one broken before or while the body was sent, never did.
struct SendFailure {
    std::string text;
    bool body_sent = false;
    SendStage stage = SendStage::NotMade;
    // The status of an answer that began before the failure (its head was read), or, with
    // proxy_refused, the proxy's answer to the tunnel it was asked for; 0 when none came.
    std::uint16_t status = 0;
    bool proxy_refused = false;
    bool secure = false;  // the address was https
};

// True when every byte may stand in a header value: 0x20 to 0x7E, TAB, and 0x80 upward.
bool is_valid_header_value(std::string_view value);

class HttpAgent {
public:
    explicit HttpAgent(AgentSettings settings, AgentTestRouting routing = {});
    ~HttpAgent();
    HttpAgent(const HttpAgent&) = delete;
    HttpAgent& operator=(const HttpAgent&) = delete;

    const AgentSettings& settings() const { return settings_; }

    // Sends one request, once: a request that may change something on the server (any method
    // but GET) goes out on a new connection, since libcurl sends a request again by itself when
    // a reused connection closes before the first byte of its answer. Any answer, whatever its
    // status, is an answer; the error says why no answer could be had (not sent, cut off, too
    // large, too many redirects) and whether the body had gone out.
    //
    // Only a GET without a body follows a redirect, and only within the origin (scheme, host
    // and port) of its address, at most kMaxRedirects times, all hops within the one request
    // limit. A redirect to another origin, or any redirect of a request with a body, is itself the
    // answer: a body goes to one address once, and no answer from elsewhere stands in for the
    // server's. A followed redirect's own body and headers are dropped with it.
    base::Result<HttpAnswer, SendFailure> send(const HttpRequest& request) const;

private:
    struct Pool;
    AgentSettings settings_;
    AgentTestRouting routing_;
    std::unique_ptr<Pool> pool_;
};

}  // namespace zorvan::api
