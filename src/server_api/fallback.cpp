#include "server_api/fallback.hpp"

#include "base/text.hpp"
#include "server_api/proxy_sources.hpp"

namespace zorvan::api {

bool is_retriable(const ApiError& error) {
    // A body that went out whole may have been acted on (a session made, a pairing code used up):
    // sending it again by another route would do it twice.
    if (error.is<ApiError::Network>()) return !error.body_sent();
    if (const auto* e = std::get_if<ApiError::Unexpected>(&error.value)) {
        // After a whole body, a success declared as the API's JSON that does not read as its
        // record came from the server, not from a portal; and so did a redirect (over https no
        // portal can answer at all): either way the server may have acted on it, as above.
        if (e->body_sent && (e->record_refused || (e->status >= 300 && e->status <= 399))) return false;
        return e->status <= 499;
    }
    return false;
}

bool is_loopback_server(std::string_view base) {
    std::string_view rest = base;
    if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest = rest.substr(scheme_end + 3);
    }
    const std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view host;
    if (authority.starts_with('[')) {
        const std::string_view inner = authority.substr(1);
        host = inner.substr(0, inner.find(']'));
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host == "::1" || host.starts_with("127.")) return true;
    return base::ascii_iequal(host, "localhost");
}

base::Result<ApiClient, ApiError> run_with_fallback(win::Environment& env, std::string_view base,
                                                    std::string_view version,
                                                    const std::vector<std::string>& system_proxies,
                                                    const Attempt& attempt, const ClientBuilder& build) {
    ApiClient direct = build(base, version, std::nullopt);
    auto first_error = attempt(direct);
    if (!first_error) return direct;
    if (!is_retriable(*first_error) || is_loopback_server(base)) return base::make_err(std::move(*first_error));

    std::vector<Proxy> routes;
    if (auto from_env = environment_proxy(env)) routes.push_back(std::move(*from_env));
    for (const auto& entry : system_proxies) {
        if (auto address = parse_proxy_address(entry)) routes.push_back(Proxy{std::move(*address), {}});
    }
    for (auto& route : routes) {
        ApiClient client = build(base, version, std::move(route));
        auto error = attempt(client);
        if (!error) return client;
        if (!is_retriable(*error)) return base::make_err(std::move(*error));
    }
    return base::make_err(std::move(*first_error));
}

}  // namespace zorvan::api
