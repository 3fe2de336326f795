#include "server_api/sessions.hpp"

#include "base/record_writer.hpp"
#include "build_info.hpp"

namespace zorvan::api {

std::string session_request_body(const ApiClient& client) {
    return base::json_text(SessionRequest{ClientApp{client.version}});
}

base::Result<CreatedSession, ApiError> create_session(const ApiClient& client) {
    return call_api<CreatedSession>(
        client, ApiRequest{"POST", std::string(kSessionsPath), std::nullopt, session_request_body(client), true});
}

base::Result<Routed<CreatedSession>, ApiError> run_session_create(win::Environment& env, std::string base,
                                                                  std::vector<std::string> proxies,
                                                                  const ClientBuilder& build) {
    return call_with_fallback<CreatedSession>(env, base, kAppVersion, proxies, create_session, build);
}

}  // namespace zorvan::api
