#include "server_api/proxy.hpp"

#include <charconv>
#include <memory>

#include <curl/curl.h>

namespace zorvan::api {

namespace {

struct ProxyUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

// A scheme not listed here gives none, which makes parse_proxy_address refuse the whole address.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h") return 1080;
    return std::nullopt;
}

}  // namespace

std::string ProxyAddress::url() const { return scheme + "://" + host + ":" + std::to_string(port); }

std::optional<ProxyAddress> parse_proxy_address(std::string_view text) {
    std::string full(text);
    if (full.find("://") == std::string::npos) full = "http://" + full;
    std::unique_ptr<CURLU, ProxyUrlDeleter> url(curl_url());
    if (!url) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, full.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    ProxyAddress out;
    const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    const auto host = url_part(url.get(), CURLUPART_HOST);
    // An empty host is refused as well as a missing one.
    if (!scheme || !host || host->empty()) return std::nullopt;
    const auto port = default_port(*scheme);
    if (!port) return std::nullopt;
    out.scheme = *scheme;
    out.host = *host;
    out.port = *port;
    if (const auto given = url_part(url.get(), CURLUPART_PORT)) {
        unsigned value = 0;
        const auto r = std::from_chars(given->data(), given->data() + given->size(), value);
        // from_chars must consume the whole text, and 0 and values above 65535 are refused, so the
        // cast below never wraps (70000 would otherwise become 4464).
        if (r.ec != std::errc() || r.ptr != given->data() + given->size() || value == 0 || value > 65535) {
            return std::nullopt;
        }
        out.port = static_cast<std::uint16_t>(value);
    }
    // CURLU_URLDECODE turns "p%40ss" into "p@ss"; credentials that are absent stay none.
    out.user = url_part(url.get(), CURLUPART_USER, CURLU_URLDECODE);
    out.password = url_part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    return out;
}

}  // namespace zorvan::api
