#pragma once
// Clients whose connections the test fixtures route (connect-to entries, a throwaway
// certificate authority) so that a name that is not loopback still reaches a 127.0.0.1 peer.
// The program itself never builds such a client.
#include <optional>
#include <string_view>

#include "server_api/api_client.hpp"

namespace zorvan::testing {

inline api::ApiClient build_routed_api_client(std::string_view base, std::string_view version,
                                              std::optional<api::Proxy> proxy, api::AgentTestRouting routing) {
    api::AgentSettings settings{api::user_agent_for(version), std::move(proxy)};
    return api::ApiClient{api::trim_trailing_slashes(base), std::string(version),
                          std::make_shared<const api::HttpAgent>(std::move(settings), std::move(routing))};
}

}  // namespace zorvan::testing
