/*
 * Finds proxy candidates in two places: the proxy environment variables, read through
 * win::Environment, and the user's manual proxy text, read through win::UserProxySettings.
 * Environment values go through parse_proxy_address and carry the no-proxy list. The user's text
 * is reduced to one proxy URL by proxy_url_from_manual_text, which chooses among per-protocol
 * entries. split_any is the shared splitter, and each caller drops the empty pieces that remain
 * after trimming.
 */
#include "server_api/proxy_sources.hpp"

#include <array>

#include "base/text.hpp"
#include "server_api/environment.hpp"

namespace zorvan::api {

namespace {

// Splits at any one of the separator characters and keeps empty pieces: "a,,b" gives "a", "" and
// "b", and an empty string gives one empty piece. The loop runs up to i == size so that the last
// piece is emitted.
std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> environment_proxy_exclusions(win::Environment& env) {
    auto raw = env.get_variable(u"NO_PROXY");
    // The lower-case name is read only when NO_PROXY is not set.
    if (!raw) raw = env.get_variable(u"no_proxy");
    std::vector<std::string> out;
    if (!raw) return out;
    const std::string text = base::from_utf16(*raw);
    for (const auto piece : split_any(text, ",")) {
        const auto trimmed = base::trim_white_space(piece);
        // " a , ,b" gives "a" and "b".
        if (!trimmed.empty()) out.emplace_back(trimmed);
    }
    return out;
}

std::optional<Proxy> environment_proxy(win::Environment& env) {
    static constexpr std::array<std::u16string_view, 6> kVariables = {u"ALL_PROXY",   u"all_proxy",  u"HTTPS_PROXY",
                                                                      u"https_proxy", u"HTTP_PROXY", u"http_proxy"};
    for (const auto name : kVariables) {
        // A variable that is set but does not parse does not end the search; the next name is
        // tried.
        const auto value = unicode_variable(env, name);
        if (!value) continue;
        if (auto address = parse_proxy_address(*value)) {
            // The no-proxy list is read only once a proxy has been found.
            return Proxy{std::move(*address), environment_proxy_exclusions(env)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> proxy_url_from_manual_text(std::string_view text) {
    std::vector<std::string_view> pieces;
    // Pieces are cut at ";" and at spaces, so "http=a:80; https=b:443" gives "http=a:80" and
    // "https=b:443" once the empty piece is dropped.
    for (const auto piece : split_any(text, "; ")) {
        const auto trimmed = base::trim_white_space(piece);
        if (!trimmed.empty()) pieces.push_back(trimmed);
    }
    if (pieces.empty()) return std::nullopt;

    std::string_view value;
    std::string_view scheme = "http";
    bool any_assignment = false;
    // One "=" anywhere puts the whole text in per-protocol form, so a bare entry beside
    // assignments is ignored.
    for (const auto piece : pieces) any_assignment = any_assignment || piece.find('=') != std::string_view::npos;
    if (any_assignment) {
        // Per-protocol entries: the HTTPS entry serves our HTTPS server best, then plain HTTP,
        // then SOCKS; an ftp entry and the like are of no use.
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPreference = {
            {{"https=", "http"}, {"http=", "http"}, {"socks=", "socks5"}}};
        bool found = false;
        for (const auto& [prefix, entry_scheme] : kPreference) {
            for (const auto piece : pieces) {
                if (piece.starts_with(prefix)) {
                    value = piece.substr(prefix.size());
                    scheme = entry_scheme;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        // A text holding only entries such as "ftp=…" gives none.
        if (!found) return std::nullopt;
    } else {
        value = pieces.front();
    }
    // A value that names its own scheme is kept as it is.
    if (value.find("://") != std::string_view::npos) return std::string(value);
    return std::string(scheme) + "://" + std::string(value);
}

std::optional<std::string> system_proxy_url(win::UserProxySettings& settings) {
    win::IeProxyConfig config;
    // A failed read and a setting without manual text both give none.
    if (!settings.get_ie_proxy_config_for_current_user(&config)) return std::nullopt;
    if (!config.proxy) return std::nullopt;
    return proxy_url_from_manual_text(base::from_utf16(*config.proxy));
}

std::vector<std::string> user_proxy_list(win::UserProxySettings& settings) {
    std::vector<std::string> proxies;
    if (auto proxy = system_proxy_url(settings)) proxies.push_back(std::move(*proxy));
    return proxies;
}

}  // namespace zorvan::api
