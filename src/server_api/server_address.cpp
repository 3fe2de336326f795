#include "server_api/server_address.hpp"

#include "server_api/environment.hpp"
#include "server_api/proxy_sources.hpp"

namespace zorvan::api {

std::string server_base_url(win::Environment& env) {
    auto value = unicode_variable(env, u"ZORVAN_SERVER");
    if (value && !value->empty()) return std::move(*value);
    return std::string(kBuiltInServer);
}

ConnectionRoutes connection_routes(win::Environment& env, win::UserProxySettings& user_proxy) {
    std::string base = server_base_url(env);
    return ConnectionRoutes{std::move(base), user_proxy_list(user_proxy)};
}

}  // namespace zorvan::api
