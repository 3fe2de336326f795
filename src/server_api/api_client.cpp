/*
 * Builds a client for one server base address and turns request descriptions into HTTP requests
 * sent through the client's shared agent. The agent carries the user agent and the proxy. Answers
 * then pass through read_api_answer with an excerpt rule made from the same request.
 * to_http_request joins base and path directly, so the base is trimmed once, when the client is
 * built.
 */
#include "server_api/api_client.hpp"

#include "build_info.hpp"

namespace zorvan::api {

std::string trim_trailing_slashes(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base);
}

std::string user_agent_for(std::string_view version) {
    return std::string(kUserAgentProduct) + "/" + std::string(version);
}

ApiClient build_api_client(std::string_view base, std::string_view version, std::optional<Proxy> proxy) {
    AgentSettings settings{user_agent_for(version), std::move(proxy)};
    return ApiClient{trim_trailing_slashes(base), std::string(version),
                     std::make_shared<const HttpAgent>(std::move(settings))};
}

HttpRequest to_http_request(const ApiClient& client, const ApiRequest& request) {
    HttpRequest out;
    out.method = request.method;
    out.url = client.base + request.path;
    // The content type is added only when there is a body, so a request without one carries no
    // header beyond a bearer's.
    if (request.json_body) out.headers.push_back({"content-type", "application/json"});
    if (request.bearer) out.headers.push_back({"authorization", "Bearer " + *request.bearer});
    out.body = request.json_body;
    return out;
}

ExcerptRule excerpt_rule(const ApiRequest& request) { return ExcerptRule{request.answer_holds_secret, request.bearer}; }

base::Result<HttpAnswer, SendFailure> send_api_request(const ApiClient& client, const ApiRequest& request) {
    return client.agent->send(to_http_request(client, request));
}

base::Result<base::Unit, ApiError> call_api_ignoring_answer(const ApiClient& client, const ApiRequest& request) {
    return read_api_answer<base::Unit>(
        send_api_request(client, request),
        [](std::string_view text) -> base::Result<base::Unit, base::JsonError> {
            auto node = base::parse_json(text);
            // Only whether the text parses as JSON matters: the parsed value is dropped, and a
            // parse error becomes the reader's failure.
            if (!node) return base::make_err(std::move(node).error());
            return base::Unit{};
        },
        excerpt_rule(request));
}

}  // namespace zorvan::api
