#pragma once
// A proxy the client may be built with: its parsed address and, for the proxy taken from the
// environment, the hosts that must still be reached directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::api {

struct ProxyAddress {
    std::string scheme;  // "http", "https", "socks4", "socks4a", "socks5" or "socks5h"
    std::string host;    // as the address spells it; an IPv6 literal keeps its brackets
    std::uint16_t port = 0;
    std::optional<std::string> user;      // percent-decoded
    std::optional<std::string> password;  // percent-decoded

    // "scheme://host:port", without the credentials.
    std::string url() const;
    bool operator==(const ProxyAddress&) const = default;
};

// Parses a proxy address the way proxy settings are usually written: a missing scheme means
// "http", the port defaults to the scheme's (80, 443, 1080 for SOCKS), a user name and password
// may precede the host. Returns none for anything without a host or with another scheme.
std::optional<ProxyAddress> parse_proxy_address(std::string_view text);

struct Proxy {
    ProxyAddress address;
    // Host patterns (the no-proxy list) reached directly, not through this proxy.
    std::vector<std::string> exclusions;
    bool operator==(const Proxy&) const = default;
};

}  // namespace zorvan::api
