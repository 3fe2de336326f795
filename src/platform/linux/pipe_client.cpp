#include "platform/linux/pipe_client.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/pipe_folder.hpp"
#include "platform/linux/pipe_names.hpp"

namespace zorvan::win::linux_backend {

namespace {

// A write into a pipe whose reader has gone reads as Windows' "the pipe is being closed".
std::uint32_t stream_error(int err) {
    switch (err) {
        case EPIPE:
        case ECONNRESET: return kErrorNoData;
        case EINTR: return kErrorOperationAborted;
        default: return errno_to_win32(err);
    }
}

class PipeClient final : public OpenedDevice {
public:
    explicit PipeClient(Fd socket) : socket_(std::move(socket)) {}

    bool device_io_control(std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                           std::uint32_t* bytes_returned) override {
        *bytes_returned = 0;
        set_last_error(kErrorInvalidFunction);
        return false;
    }

    bool read(std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) override {
        *bytes_read = 0;
        const ssize_t n = ::recv(socket_.get(), buffer.data(), std::min<std::size_t>(buffer.size(), 0x7FFFFFFF), 0);
        if (n < 0) {
            set_last_error(errno == ECONNRESET ? kErrorBrokenPipe : stream_error(errno));
            return false;
        }
        if (n == 0) {
            set_last_error(kErrorBrokenPipe);
            return false;
        }
        *bytes_read = static_cast<std::uint32_t>(n);
        return true;
    }

    // One send; an interrupted one answers ERROR_OPERATION_ABORTED and may be repeated. The
    // reader's end closing never raises SIGPIPE here: it is an ordinary failure.
    bool write(std::span<const std::uint8_t> data, std::uint32_t* bytes_written) override {
        *bytes_written = 0;
        const ssize_t n =
            ::send(socket_.get(), data.data(), std::min<std::size_t>(data.size(), 0x7FFFFFFF), MSG_NOSIGNAL);
        if (n < 0) {
            set_last_error(stream_error(errno));
            return false;
        }
        *bytes_written = static_cast<std::uint32_t>(n);
        return true;
    }

private:
    Fd socket_;
};

}  // namespace

bool PipeClients::claims(std::u16string_view path) const { return is_pipe_path(path); }

SysResult<std::unique_ptr<OpenedDevice>> PipeClients::open(const SysRoot&, const OpenRequest& request) {
    if (request.creation_disposition != kOpenExisting) return base::make_err(kErrorInvalidParameter);
    auto location = pipe_location(request.path);
    if (!location) return base::make_err(location.error());
    // The folder must be the requesting user's own; the connect goes through the descriptor of
    // the very socket that was checked, so nothing can be swapped in between.
    const auto owner = requesting_user();
    if (!owner) return base::make_err(kErrorAccessDenied);
    const auto checked = open_pipe_socket(*location, *owner);
    if (!checked) return base::make_err(checked.error());
    const std::string path = socket_address(checked.value());
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) return base::make_err(errno_to_win32(errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return base::make_err(kErrorInvalidName);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Without waiting: a server whose one instance is taken (its queue full) or that no longer
    // listens is busy, as a Windows pipe without a free instance is.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        if (err == EAGAIN || err == ECONNREFUSED) return base::make_err(kErrorPipeBusy);
        return base::make_err(err == ENOTDIR ? kErrorFileNotFound : errno_to_win32(err));
    }
    // The socket file is the one the owner's folder held; the server listening on it must also
    // be the owner's, since who made a socket's file says nothing of who listens on it.
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != *owner) {
        return base::make_err(kErrorAccessDenied);
    }
    // Writes wait for room from here on, as a byte pipe's writes do.
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return base::make_err(errno_to_win32(errno));
    return std::unique_ptr<OpenedDevice>(std::make_unique<PipeClient>(std::move(socket)));
}

}  // namespace zorvan::win::linux_backend
