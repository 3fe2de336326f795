/*
 * Checks an address with libcurl's URL parser and reads its scheme, host, port and IPv6 zone from
 * that same parse to build an Origin. url_problem and origin_of share parse_url, so an address
 * that url_problem accepts is the one origin_of splits into parts. is_loopback_host works on the
 * lower-case host of an Origin and reads bracketed IPv6 and dotted IPv4 literals with inet_pton.
 */
#include "server_api/origin.hpp"

#include <arpa/inet.h>

#include <memory>
#include <utility>

#include <curl/curl.h>

#include "base/text.hpp"

namespace zorvan::api {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlDeleter>;

// The address as libcurl reads it for a send, without its guess of a scheme; none and why not.
std::pair<ParsedUrl, std::optional<std::string>> parse_url(const std::string& url) {
    // curl_url() gives null when it cannot allocate, and that is reported as the problem text.
    ParsedUrl parsed(curl_url());
    if (!parsed) return {nullptr, std::string("out of memory")};
    // CURLU_NON_SUPPORT_SCHEME lets a scheme libcurl cannot send still parse; no scheme-guessing
    // flag is passed, so text without a scheme fails here.
    const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) return {nullptr, std::string("URL rejected: ") + curl_url_strerror(rc)};
    return {std::move(parsed), std::nullopt};
}

}  // namespace

std::optional<std::string> url_problem(const std::string& url) { return parse_url(url).second; }

std::optional<Origin> origin_of(const std::string& url) {
    // Only the handle is kept, so any parse failure becomes none.
    const ParsedUrl parsed = parse_url(url).first;
    if (!parsed) return std::nullopt;
    // Each part is copied out of libcurl's buffer, which is then freed with curl_free; a part that
    // is absent gives none.
    const auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
        std::string out(text);
        curl_free(text);
        return out;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    // Most hosts have no zone, and it becomes the empty string.
    auto zone = part(CURLUPART_ZONEID, 0);
    return Origin{base::ascii_lower(*scheme), base::ascii_lower(*host), std::move(*port),
                  zone ? std::move(*zone) : std::string()};
}

bool is_loopback_host(const Origin& origin) {
    const std::string& host = origin.host;
    if (host == "localhost") return true;
    // The size check above 2 keeps "[]" out; the brackets are stripped before inet_pton.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) != 1) return false;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // ::ffff:127.x.x.x reaches this machine's IPv4 loopback.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace zorvan::api
