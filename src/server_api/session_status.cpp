#include "server_api/session_status.hpp"

#include <set>

#include "build_info.hpp"
#include "server_api/http_agent.hpp"
#include "server_api/proxy_sources.hpp"

namespace zorvan::api {

std::string session_status_path(std::string_view session_id) {
    return std::string(kSessionsPath) + "/" + std::string(session_id);
}

base::Result<SessionStatus, ApiError> get_session_status(const ApiClient& client, const CreatedSession& session) {
    return call_api<SessionStatus>(
        client, ApiRequest{"GET", session_status_path(session.session_id), session.upload_token, std::nullopt});
}

base::Result<SessionStatus, ApiError> run_session_status(std::shared_ptr<const UploadSession> session) {
    return get_session_status(session->client, session->created);
}

namespace {

CreatedSession session_of(const StatusQuery& query) {
    CreatedSession s;
    s.session_id = query.session_id;
    s.upload_token = query.upload_token;
    s.claim_expires_at = query.claim_expires_at;
    return s;
}

}  // namespace

std::vector<EntryStatus> run_session_status_with_proxy(win::Environment& env, win::UserProxySettings& user_proxy,
                                                       win::Clock& clock, std::vector<StatusQuery> queries,
                                                       const ClientBuilder& build) {
    const std::vector<std::string> proxies = user_proxy_list(user_proxy);
    const std::uint64_t started_ns = clock.monotonic_ns();
    const auto time_is_up = [&] { return (clock.monotonic_ns() - started_ns) / 1'000'000 >= kRefreshBudgetMs; };

    // Servers that failed on every route in this run, by the address the client connects to.
    std::set<std::string> unreachable;
    std::vector<EntryStatus> answered;
    for (const StatusQuery& query : queries) {
        if (time_is_up()) break;
        const std::string server = trim_trailing_slashes(query.server);
        if (unreachable.contains(server)) continue;

        const CreatedSession session = session_of(query);
        const std::function<base::Result<SessionStatus, ApiError>(const ApiClient&)> ask =
            [&](const ApiClient& client) -> base::Result<SessionStatus, ApiError> {
            // A route not yet tried when the time is up is not tried: the record stays pending.
            if (time_is_up()) return base::make_err(network_error("refresh stopped: time is up"));
            return get_session_status(client, session);
        };
        auto status = call_with_fallback<SessionStatus>(env, query.server, kAppVersion, proxies, ask, build);
        if (status) {
            answered.push_back(EntryStatus{query.session_id, std::move(status).value().answer});
            continue;
        }
        // A network failure at the end means no route got any answer (the fallback hands back
        // the direct attempt's error once every route has failed, and stops at once on an
        // answer that rules the other routes out). An answer of any kind, even a wrong one,
        // shows the server is there. A token that cannot form the header fails without a byte
        // sent: that is this record's fault, not the server's.
        if (status.error().is<ApiError::Network>() && is_valid_header_value("Bearer " + query.upload_token)) {
            unreachable.insert(server);
        }
    }
    return answered;
}

}  // namespace zorvan::api
