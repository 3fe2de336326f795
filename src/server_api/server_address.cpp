#include "server_api/server_address.hpp"

#include "server_api/environment.hpp"

namespace zorvan::api {

std::string server_base_url(win::Environment& env) {
    auto value = unicode_variable(env, u"ZORVAN_SERVER");
    if (value && !value->empty()) return std::move(*value);
    return std::string(kBuiltInServer);
}

}  // namespace zorvan::api
