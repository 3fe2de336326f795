#pragma once
// The connection fallback of the operations that open a flow: directly first, then through the
// environment's proxy, then through each proxy of the user's setting. The first route that
// answers wins and its client is handed back, so the rest of the flow keeps that route.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"

namespace zorvan::api {

// True when another route might cure the failure without doing anything twice, as
// failure_meaning decides it.
bool is_retriable(const ApiError& error);

// True for a base address on this machine (localhost, 127.0.0.0/8, ::1 in any spelling), its
// host read as the client reads it: another route cannot reach it better.
bool is_loopback_server(std::string_view base);

template <class T>
struct Routed {
    ApiClient client;
    T answer;
};

// How a client is made for a route; the program uses build_api_client, tests route clients to
// their own servers.
using ClientBuilder = std::function<ApiClient(std::string_view base, std::string_view version, std::optional<Proxy>)>;

// One run of an operation on a client; the answer is kept by the caller's closure.
using Attempt = std::function<std::optional<ApiError>(const ApiClient&)>;

// The fallback itself, over a type-erased attempt: the winning client, or the error to report.
base::Result<ApiClient, ApiError> run_with_fallback(win::Environment& env, std::string_view base,
                                                    std::string_view version,
                                                    const std::vector<std::string>& system_proxies,
                                                    const Attempt& attempt, const ClientBuilder& build);

template <class T>
base::Result<Routed<T>, ApiError> call_with_fallback(
    win::Environment& env, std::string_view base, std::string_view version,
    const std::vector<std::string>& system_proxies,
    const std::function<base::Result<T, ApiError>(const ApiClient&)>& operation,
    const ClientBuilder& build = build_api_client) {
    std::optional<T> answer;
    const Attempt attempt = [&](const ApiClient& client) -> std::optional<ApiError> {
        auto r = operation(client);
        if (!r) return std::move(r).error();
        answer = std::move(r).value();
        return std::nullopt;
    };
    auto winner = run_with_fallback(env, base, version, system_proxies, attempt, build);
    if (!winner) return base::make_err(std::move(winner).error());
    return Routed<T>{std::move(winner).value(), std::move(*answer)};
}

}  // namespace zorvan::api
