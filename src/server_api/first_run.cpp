#include "server_api/first_run.hpp"

#include "base/record_writer.hpp"
#include "server_api/client_app.hpp"
#include "server_api/proxy_sources.hpp"

namespace zorvan::api {

std::string first_run_body(const ApiClient& client) { return base::json_text(ClientApp{client.version}); }

base::Result<base::Unit, ApiError> post_first_run(const ApiClient& client) {
    return call_api_ignoring_answer(
        client, ApiRequest{"POST", std::string(kFirstRunPath), std::nullopt, first_run_body(client)});
}

void report_first_run(win::Environment& env, win::UserProxySettings& user_proxy, std::string base,
                      std::filesystem::path data_dir, std::string version, const FirstRunMarkerWriter& write_marker,
                      const ClientBuilder& build) {
    // The user's setting is read first, whether or not the direct route will work.
    const std::vector<std::string> proxies = user_proxy_list(user_proxy);
    const std::function<base::Result<base::Unit, ApiError>(const ApiClient&)> operation = post_first_run;
    auto sent = call_with_fallback<base::Unit>(env, base, version, proxies, operation, build);
    if (!sent) return;
    // The winning client goes before the marker is written.
    { auto released = std::move(sent).value(); }
    if (write_marker) write_marker(data_dir, version);
}

}  // namespace zorvan::api
