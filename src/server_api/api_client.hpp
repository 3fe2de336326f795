#pragma once
// The client of one server base address, and the plumbing every server operation goes
// through: a request description is sent and its answer read by the answer rule into a record.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_error.hpp"
#include "server_api/api_record_reader.hpp"
#include "server_api/http_agent.hpp"
#include "server_api/proxy.hpp"

namespace zorvan::api {

struct ApiClient {
    std::string base;     // without trailing "/"; paths are appended to it
    std::string version;  // the application version, also in the user agent
    std::shared_ptr<const HttpAgent> agent;

    const std::optional<Proxy>& proxy() const { return agent->settings().proxy; }
    bool has_proxy() const { return proxy().has_value(); }
};

// Removes every trailing "/"; nothing else is changed.
std::string trim_trailing_slashes(std::string_view base);

// "{product}/{version}", the product being build_info.hpp's kUserAgentProduct.
std::string user_agent_for(std::string_view version);

// Never fails: an unusable base address shows up when a request is sent.
ApiClient build_api_client(std::string_view base, std::string_view version, std::optional<Proxy> proxy);

// One server request, before it is sent.
struct ApiRequest {
    std::string method;                    // "GET", "POST" or "PUT"
    std::string path;                      // appended to the base address as is, without escaping
    std::optional<std::string> bearer;     // token for "authorization: Bearer {}"
    std::optional<std::string> json_body;  // compact JSON; sent with "content-type: application/json"
    // The answer carries a secret of its own (an upload token): its excerpts name only their
    // length. The bearer token is kept out of every excerpt in any case.
    bool answer_holds_secret = false;
};

// What the texts of this request's answer may show of it.
ExcerptRule excerpt_rule(const ApiRequest& request);

// The request as it goes on the wire: base + path, the method, and exactly the headers the
// request calls for (the user agent and what HTTP itself needs come from the agent).
HttpRequest to_http_request(const ApiClient& client, const ApiRequest& request);

// Sends the request; the outcome still has to pass the answer rule.
base::Result<HttpAnswer, SendFailure> send_api_request(const ApiClient& client, const ApiRequest& request);

// Sends the request and reads a 2xx answer as the server record T.
template <class T>
base::Result<T, ApiError> call_api(const ApiClient& client, const ApiRequest& request) {
    return read_api_answer<T>(
        send_api_request(client, request), [](std::string_view text) { return read_server_record<T>(text); },
        excerpt_rule(request));
}

// Sends the request; a 2xx answer must be JSON (any value), which is then dropped.
base::Result<base::Unit, ApiError> call_api_ignoring_answer(const ApiClient& client, const ApiRequest& request);

}  // namespace zorvan::api
