#include "server_api/server_address.hpp"

#include <cctype>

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

namespace {

// Where the authority of an address starts: after "scheme:" and its slashes. An address
// without them ("user:secret@host:8443") still reaches the server, the HTTP client taking it
// as http, so its authority starts at the beginning.
std::size_t authority_start(std::string_view url) {
    std::size_t i = 0;
    while (i < url.size() &&
           (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    if (i == 0 || i + 1 >= url.size() || url[i] != ':' || url[i + 1] != '/') return 0;
    ++i;
    while (i < url.size() && url[i] == '/') ++i;
    return i;
}

}  // namespace

std::string redact_url_credentials(std::string_view url) {
    const auto start = authority_start(url);
    auto end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos) end = url.size();
    const auto at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, start));
    out.append(url.substr(start + at + 1));
    return out;
}

}  // namespace zorvan::api
