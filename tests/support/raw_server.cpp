/*
 * Runs a loopback server with one acceptor thread and one worker thread per connection. Each
 * worker reads one request, then hands the connection to the script. Teardown order matters.
 * Shutting down the listening socket ends the acceptor, so no new workers appear. Shutting down
 * the still-open client sockets then unblocks any worker stuck in recv or send before the workers
 * are joined.
 */
#include "support/raw_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "base/text.hpp"

namespace zorvan::testing {

RawServer::RawServer(Script script) : script_(std::move(script)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("raw server cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    acceptor_.join();
    ::close(listen_fd_);
    {
        std::lock_guard lock(mutex_);
        // Done under the lock, so no socket can be closed and its number reused while this loop
        // runs.
        for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
}

std::string RawServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void RawServer::accept_loop() {
    while (!stopping_) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ++connections_;
        // The lock covers both the fd list and starting the worker, so the destructor sees both
        // lists in a consistent state.
        std::lock_guard lock(mutex_);
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] {
            RawConnection connection(fd);
            if (connection.read_request()) script_(connection);
            ::shutdown(fd, SHUT_RDWR);
            std::lock_guard inner(mutex_);
            // The fd is removed from the list before close, so the destructor never shuts down a
            // number the kernel may already have given out again.
            std::erase(open_fds_, fd);
            ::close(fd);
        });
    }
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. Partial writes
        // are continued from where they stopped.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool RawConnection::read_request() {
    char buf[65536];
    std::size_t head_end = std::string::npos;
    std::size_t want = 0;
    for (;;) {
        if (head_end == std::string::npos) {
            head_end = request_.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                head_end += 4;
                const std::string head = base::ascii_lower(request_.substr(0, head_end));
                const auto at = head.find("\r\ncontent-length:");
                // 17 is the length of "\r\ncontent-length:". For example, a 100-byte head with
                // "Content-Length: 5" gives want = 105. With no such header, want is the head
                // alone.
                want = head_end + (at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10));
            }
        }
        if (head_end != std::string::npos && request_.size() >= want) {
            // Bytes past want stay in request_ for read_next_request.
            request_size_ = want;
            return true;
        }
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // The peer closing (0) or an error both end the read with false, even part way through a
        // request.
        if (n <= 0) return false;
        request_.append(buf, static_cast<std::size_t>(n));
    }
}

bool RawConnection::read_next_request() {
    // Drops only the last request, keeping any bytes of the next one that were already received.
    request_.erase(0, request_size_);
    request_size_ = 0;
    return read_request();
}

}  // namespace zorvan::testing
