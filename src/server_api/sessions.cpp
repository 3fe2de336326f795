#include "server_api/sessions.hpp"

#include "base/json_writer.hpp"
#include "build_info.hpp"

namespace zorvan::api {

const RecordReader<CreatedSession>& created_session_reader() {
    using S = CreatedSession;
    static const RecordReader<S> reader("struct CreatedSession",
                                        {
                                            required_field<S, std::string>("sessionId", &S::session_id, read_string),
                                            required_field<S, std::string>("uploadToken", &S::upload_token, read_string),
                                            required_field<S, std::string>("nonce", &S::nonce, read_string),
                                            required_field<S, std::string>("claimCode", &S::claim_code, read_string),
                                            required_field<S, std::string>("claimUrl", &S::claim_url, read_string),
                                            required_field<S, std::string>("uploadExpiresAt", &S::upload_expires_at,
                                                                           read_string),
                                            required_field<S, std::string>("claimExpiresAt", &S::claim_expires_at,
                                                                           read_string),
                                        });
    return reader;
}

std::string session_request_body(const ApiClient& client) {
    base::JsonWriter w;
    w.begin_object();
    w.key("app");
    w.begin_object();
    w.key("version");
    w.string(client.version);
    w.end_object();
    w.end_object();
    return w.take();
}

base::Result<CreatedSession, ApiError> create_session(const ApiClient& client) {
    return call_api(client, ApiRequest{"POST", std::string(kSessionsPath), std::nullopt, session_request_body(client)},
                    created_session_reader());
}

base::Result<Routed<CreatedSession>, ApiError> run_session_create(win::Environment& env, std::string base,
                                                                  std::vector<std::string> proxies,
                                                                  const ClientBuilder& build) {
    return call_with_fallback<CreatedSession>(env, base, kAppVersion, proxies, create_session, build);
}

}  // namespace zorvan::api
