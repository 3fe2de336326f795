#include "support/reference_server.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <httplib.h>

#include "base/text.hpp"

namespace zorvan::testing {

namespace {

// Entries the server library adds to a request's headers itself; they never were on the wire.
bool is_library_entry(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Closes, without a byte of answer, this process's connection from the peer's port to ours: the
// server library keeps its sockets to itself, so the socket is found among the open descriptors.
void drop_connection_from(int peer_port, std::uint16_t own_port) {
    std::error_code ec;
    // If /proc/self/fd cannot be opened, ec is set, the loop runs zero times and nothing is
    // closed.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in peer{}, own{};
        socklen_t peer_len = sizeof peer, own_len = sizeof own;
        // Only IPv4 peers are considered, since the server binds 127.0.0.1.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0 || peer.sin_family != AF_INET)
            continue;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_len) != 0) continue;
        // Both ports must match, so the client's own end in this process is skipped. For a client
        // at 50123 talking to 8787, the server socket has peer 50123 and own 8787, while the
        // client socket has peer 8787 and own 50123.
        if (ntohs(peer.sin_port) != peer_port || ntohs(own.sin_port) != own_port) continue;
        // The library then writes its answer to a closed socket: that write must fail, not end
        // the test with SIGPIPE (the library sends without MSG_NOSIGNAL).
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        // pthread_sigmask is per thread, so this blocks SIGPIPE only on the handler thread that
        // will go on to write, and it stays blocked there.
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
}

}  // namespace

// The other fields keep their defaults; they are never sent, because the handler returns before
// filling the response.
ScriptedAnswer dropped_connection() {
    ScriptedAnswer answer;
    answer.drop_connection = true;
    return answer;
}

// Scans linearly, lower-casing both sides, so with duplicate headers the earliest one wins.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    const std::string wanted = base::ascii_lower(name);
    for (const auto& [n, v] : headers) {
        if (base::ascii_lower(n) == wanted) return v;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::header_names() const {
    std::vector<std::string> out;
    for (const auto& h : headers) out.push_back(base::ascii_lower(h.first));
    return out;
}

ScriptedAnswer json_answer(int status, std::string body) {
    return ScriptedAnswer{status, "application/json", std::move(body), {}};
}

ScriptedAnswer html_answer(int status, std::string body) {
    return ScriptedAnswer{status, "text/html; charset=utf-8", std::move(body), {}};
}

ScriptedAnswer redirect_answer(int status, std::string location) {
    // With no content type, no Content-Type header is set, and the body is empty.
    return ScriptedAnswer{status, std::nullopt, "", {{"Location", std::move(location)}}};
}

// Keeps httplib out of the header; the pointer holds either a Server or an SSLServer.
struct ReferenceServer::Impl {
    std::unique_ptr<httplib::Server> server;
};

ReferenceServer::ReferenceServer(std::optional<TlsFiles> tls, std::uint16_t fixed_port)
    : impl_(std::make_unique<Impl>()), tls_(tls.has_value()) {
    if (tls) {
        impl_->server = std::make_unique<httplib::SSLServer>(tls->cert_path.c_str(), tls->key_path.c_str());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *impl_->server;
    // is_valid is false when, for example, the certificate or key cannot be loaded.
    if (!server.is_valid()) throw std::runtime_error("reference server: cannot set up (certificate?)");
    // Runs on the library's worker threads, possibly several at once, so shared state is only
    // touched under mutex_ or through take_answer.
    const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        for (const auto& [name, value] : req.headers) {
            if (!is_library_entry(name)) recorded.headers.emplace_back(name, value);
        }
        recorded.body = req.body;
        // The answer is chosen before the request is recorded, so a script that sleeps delays the
        // request's appearance in requests().
        const ScriptedAnswer answer = take_answer(recorded);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(recorded));
        }
        if (answer.drop_connection) {
            // port_ is assigned before listening starts, so it is valid here.
            drop_connection_from(req.remote_port, port_);
            return;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers) res.set_header(name.c_str(), value);
        if (answer.content_type) res.set_header("Content-Type", *answer.content_type);
        res.body = answer.body;
    };
    // The pattern matches every path, so every target for these five methods reaches handle.
    const std::string any = ".*";
    server.Get(any, handle);
    server.Post(any, handle);
    server.Put(any, handle);
    server.Delete(any, handle);
    server.Patch(any, handle);
    int port = fixed_port;
    if (fixed_port == 0) {
        // bind_to_any_port returns the chosen port, or -1 on failure.
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", fixed_port)) {
        port = -1;
    }
    if (port <= 0) throw std::runtime_error("reference server: cannot bind 127.0.0.1");
    port_ = static_cast<std::uint16_t>(port);
    // The reference stays valid because impl_ owns the server until the destructor has joined this
    // thread.
    listener_ = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReferenceServer::~ReferenceServer() {
    // stop makes listen_after_bind return; the join then keeps the thread from outliving the
    // server.
    impl_->server->stop();
    if (listener_.joinable()) listener_.join();
}

std::string ReferenceServer::url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void ReferenceServer::answer_next(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(answer));
}

void ReferenceServer::answer_always(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    default_answer_ = std::move(answer);
}

void ReferenceServer::answer_with(std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

ScriptedAnswer ReferenceServer::take_answer(const RecordedRequest& request) {
    // The script runs outside the lock: one that holds its answer back (a slow upload) must not
    // hold back the requests that come meanwhile.
    std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> script;
    {
        std::lock_guard lock(mutex_);
        // The script is copied, so answer_with may replace script_ while this copy runs.
        script = script_;
    }
    if (script) {
        // A script returning nullopt falls through to the queue; for example, with a script, two
        // queued answers and a default, a request the script declines takes the first queued one.
        if (auto answer = script(request)) return std::move(*answer);
    }
    std::lock_guard lock(mutex_);
    if (!queued_.empty()) {
        ScriptedAnswer answer = std::move(queued_.front());
        queued_.pop_front();
        return answer;
    }
    // Until answer_always is called, this is a default ScriptedAnswer: 200, application/json,
    // "{}".
    return default_answer_;
}

std::vector<RecordedRequest> ReferenceServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace zorvan::testing
