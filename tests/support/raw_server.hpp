#pragma once
// A hostile peer on 127.0.0.1 that speaks raw bytes: each connection's request is read whole,
// then a script writes (or withholds) whatever answer the test wants, byte by byte if it likes,
// and the connection ends when the script returns. For the answers a well-behaved HTTP server
// library cannot give: silence, a drip, a body that never ends.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorvan::testing {

class RawServer {
public:
    // Called on a thread of its own per connection, after the request (head and body) was read.
    using Script = std::function<void(class RawConnection&)>;

    explicit RawServer(Script script);
    ~RawServer();  // stops accepting, ends and joins every connection
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:{port}"
    int connections() const { return connections_.load(); }

private:
    void accept_loop();

    Script script_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> open_fds_;
};

class RawConnection {
public:
    explicit RawConnection(int fd) : fd_(fd) {}
    const std::string& request() const { return request_; }
    // False once the peer has gone (the write failed).
    bool send(std::string_view bytes);
    bool read_request();
    // Reads the next request on the same connection (a client that kept it open after an
    // answer); false once the peer closed it.
    bool read_next_request();

private:
    int fd_;
    std::string request_;
    std::size_t request_size_ = 0;  // of the request read last; bytes after it are the next one's
};

}  // namespace zorvan::testing
