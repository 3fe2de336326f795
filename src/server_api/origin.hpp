#pragma once
// The origin of an address (scheme, host, port), read by libcurl's own parser as the client
// connects: what decides whether a redirect stays with the server and whether an address is this
// machine.
#include <optional>
#include <string>

namespace zorvan::api {

// Two origins are the same when they are equal: scheme and host compared without ASCII case, a
// missing port as its scheme's default, and an IPv6 address's zone, as the client connects.
struct Origin {
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 address in brackets, as libcurl gives it
    std::string port;    // the scheme's default when the address names none
    std::string zone;    // an IPv6 link-local address's interface: another one may be another machine
    bool operator==(const Origin&) const = default;
};

// Why libcurl would not send to this address ("URL rejected: …"), or none. libcurl on its own
// guesses "http://" for an address without a scheme, so a base address such as "host:port" would
// quietly go out in plain HTTP with the bearer token: only an address that names its scheme is
// sent, and this parse is libcurl's own minus that guess.
std::optional<std::string> url_problem(const std::string& url);

// None when the address does not parse as an absolute address libcurl would send to.
std::optional<Origin> origin_of(const std::string& url);

// True for a host on this machine: localhost in any letter case, any address in 127.0.0.0/8, and
// ::1 however it is written (also as an IPv4-mapped loopback address).
bool is_loopback_host(const Origin& origin);

}  // namespace zorvan::api
