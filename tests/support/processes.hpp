#pragma once
// Real peers for the client's tests, each a child process on a free 127.0.0.1 port, configured
// by files the test writes and stopped by its process id when the fixture ends: tinyproxy (HTTP
// CONNECT, optional Basic proxy authorization) and microsocks (SOCKS5). Also a throwaway
// certificate authority made with the openssl command.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/reference_server.hpp"

namespace zorvan::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t free_port();

// Waits until something accepts connections on 127.0.0.1:port (at most a few seconds).
bool wait_listening(std::uint16_t port);

// A child process, killed and reaped by id when this object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }
    // True while the process has not ended.
    bool running();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

struct Credentials {
    std::string user;
    std::string password;
};

class TinyProxy {
public:
    // connect_ports: the ports CONNECT may reach (tinyproxy allows only 443 and 563 by default).
    TinyProxy(std::vector<std::uint16_t> connect_ports, std::optional<Credentials> basic_auth = std::nullopt);
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:{port}", with "user:password@" when asked.
    std::string url(bool with_credentials = false) const;

private:
    TempDir dir_;
    std::uint16_t port_;
    std::optional<Credentials> auth_;
    std::optional<ChildProcess> process_;
};

class MicroSocks {
public:
    explicit MicroSocks(std::optional<Credentials> auth = std::nullopt);
    std::uint16_t port() const { return port_; }
    std::string url(bool with_credentials = false) const;

private:
    TempDir dir_;
    std::uint16_t port_;
    std::optional<Credentials> auth_;
    std::optional<ChildProcess> process_;
};

// A self-signed certificate for "zorvan.test" and 127.0.0.1: its own authority, which the
// client's built-in roots do not know.
class TestCertificate {
public:
    TestCertificate();
    TlsFiles files() const;
    const std::string& pem() const { return pem_; }

private:
    TempDir dir_;
    std::string pem_;
};

}  // namespace zorvan::testing
