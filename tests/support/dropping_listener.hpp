#pragma once
// A server that cannot be talked to: it accepts each connection on 127.0.0.1 and closes it at
// once without a byte, so a client gets no answer at all (a network failure), quickly. It
// counts the connections, so a test sees whether a request was tried.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace zorvan::testing {

class DroppingListener {
public:
    DroppingListener();
    ~DroppingListener();  // stops and joins the listener
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Connections accepted so far.
    std::size_t connections() const { return connections_.load(); }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> connections_{0};
    std::thread thread_;
};

}  // namespace zorvan::testing
