/*
 * Runs an attempt directly, then through the environment's proxy and each parsed proxy of the
 * user's setting, and hands back the first client that succeeds. It stops at the first failure no
 * other route could cure, so nothing is done twice. The error reported is the direct route's,
 * unless some proxy refused the request.
 */
#include "server_api/fallback.hpp"

#include "server_api/failure_meaning.hpp"
#include "server_api/origin.hpp"
#include "server_api/proxy_sources.hpp"

namespace zorvan::api {

bool is_retriable(const ApiError& error) { return failure_meaning(error).another_route; }

bool is_loopback_server(std::string_view base) {
    const auto origin = origin_of(std::string(base));
    return origin && is_loopback_host(*origin);
}

base::Result<ApiClient, ApiError> run_with_fallback(win::Environment& env, std::string_view base,
                                                    std::string_view version,
                                                    const std::vector<std::string>& system_proxies,
                                                    const Attempt& attempt, const ClientBuilder& build) {
    ApiClient direct = build(base, version, std::nullopt);
    auto first_error = attempt(direct);
    if (!first_error) return direct;
    // A loopback server skips the proxies: no other route reaches this machine better.
    if (!is_retriable(*first_error) || is_loopback_server(base)) return base::make_err(std::move(*first_error));

    std::vector<Proxy> routes;
    if (auto from_env = environment_proxy(env)) routes.push_back(std::move(*from_env));
    for (const auto& entry : system_proxies) {
        // Entries that do not parse are skipped; these proxies carry no exclusions.
        if (auto address = parse_proxy_address(entry)) routes.push_back(Proxy{std::move(*address), {}});
    }
    // The direct route's failure is the one reported, unless a proxy refused: on a network that
    // only a proxy gets through, a proxy that wants its login is what the person can cure.
    std::optional<ApiError> proxy_refusal;
    for (auto& route : routes) {
        ApiClient client = build(base, version, std::move(route));
        auto error = attempt(client);
        if (!error) return client;
        const FailureMeaning meaning = failure_meaning(*error);
        // A failure another route cannot cure, such as a possibly acted-on request, ends the
        // search.
        if (!meaning.another_route) return base::make_err(std::move(*error));
        // Only the first proxy refusal is kept.
        if (meaning.reach == Reach::ProxyRefused && !proxy_refusal) proxy_refusal = std::move(*error);
    }
    return base::make_err(std::move(proxy_refusal ? *proxy_refusal : *first_error));
}

}  // namespace zorvan::api
