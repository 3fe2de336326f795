/*
 * Runs a loopback TCP listener on a port the kernel picks. A background thread accepts and at once
 * closes each connection and counts it. The destructor sets the stop flag, joins the thread and
 * only then closes the socket the thread was polling.
 */
#include "support/dropping_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zorvan::testing {

DroppingListener::DroppingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port; getsockname then reads back the chosen port into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd_);
        // The socket is closed by hand because a constructor that throws never runs the
        // destructor.
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout bounds how long the loop takes to notice stop_, which in turn
            // bounds how long the destructor's join waits.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            connections_.fetch_add(1);
            ::close(client);
        }
    });
}

DroppingListener::~DroppingListener() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
}

}  // namespace zorvan::testing
