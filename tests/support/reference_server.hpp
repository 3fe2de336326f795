#pragma once
// A loopback stand-in for the Zorvan server, for the client's tests: listens on 127.0.0.1 on a
// free port (plain HTTP, or HTTPS with a given certificate), records every request exactly as
// it arrived (method, target, every header, body) and answers from a script.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zorvan::testing {

struct RecordedRequest {
    std::string method;
    std::string target;                                        // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, names as sent
    std::string body;

    // First header with that name (ASCII case ignored).
    std::optional<std::string> header(std::string_view name) const;
    // Every header name, lower-cased, in arrival order.
    std::vector<std::string> header_names() const;
};

struct ScriptedAnswer {
    int status = 200;
    std::optional<std::string> content_type = "application/json";  // none: no content-type header
    std::string body = "{}";
    std::vector<std::pair<std::string, std::string>> headers;  // further headers (Location, ...)
    // The connection is closed without a byte of answer (the request was read whole): how a
    // test plays a server or gateway that dropped the connection after the request.
    bool drop_connection = false;
};

// The answer that closes the connection without a byte.
ScriptedAnswer dropped_connection();

// Builders for the common answers.
ScriptedAnswer json_answer(int status, std::string body);
ScriptedAnswer html_answer(int status, std::string body);
ScriptedAnswer redirect_answer(int status, std::string location);

struct TlsFiles {
    std::string cert_path;
    std::string key_path;
};

class ReferenceServer {
public:
    // Starts listening at once on 127.0.0.1; plain HTTP without tls. Port 0 takes a free port.
    explicit ReferenceServer(std::optional<TlsFiles> tls = std::nullopt, std::uint16_t port = 0);
    ~ReferenceServer();  // stops and joins the listener
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:{port}" or "https://127.0.0.1:{port}".
    std::string url() const;

    // The next unanswered request gets this answer (answers queue up in order).
    void answer_next(ScriptedAnswer answer);
    // Every request without a queued answer gets this one ({} as JSON until set).
    void answer_always(ScriptedAnswer answer);
    // Answers computed from the request; used before queued and default answers.
    void answer_with(std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> script);

    std::vector<RecordedRequest> requests() const;

private:
    struct Impl;
    ScriptedAnswer take_answer(const RecordedRequest& request);

    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
    bool tls_ = false;
    mutable std::mutex mutex_;
    std::deque<ScriptedAnswer> queued_;
    ScriptedAnswer default_answer_;
    std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> script_;
    std::vector<RecordedRequest> requests_;
    std::thread listener_;
};

}  // namespace zorvan::testing
