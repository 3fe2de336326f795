#include "platform/linux/pipe_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zorvan::win::linux_backend {

std::optional<uid_t> requesting_user(uid_t real_user, const char* pkexec_uid) {
    // Only pkexec makes a process whose real user is root on another user's behalf; anywhere
    // else the variable could be anybody's word.
    if (real_user != 0 || pkexec_uid == nullptr) return real_user;
    const std::size_t length = std::strlen(pkexec_uid);
    unsigned long long value = 0;
    const auto [end, err] = std::from_chars(pkexec_uid, pkexec_uid + length, value);
    if (length == 0 || err != std::errc() || end != pkexec_uid + length) return std::nullopt;
    if (value >= static_cast<unsigned long long>(std::numeric_limits<uid_t>::max()))
        return std::nullopt;  // -1: no user
    return static_cast<uid_t>(value);
}

std::optional<uid_t> requesting_user() { return requesting_user(::getuid(), std::getenv("PKEXEC_UID")); }

bool is_private_folder(const struct stat& folder, uid_t owner) {
    return S_ISDIR(folder.st_mode) && folder.st_uid == owner && (folder.st_mode & 07777) == 0700;
}

bool is_own_socket(const struct stat& socket, uid_t owner) {
    return S_ISSOCK(socket.st_mode) && socket.st_nlink == 1 && socket.st_uid == owner;
}

SysResult<Fd> open_pipe_socket(const PipeLocation& location, uid_t owner) {
    const Fd folder(::open(location.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return base::make_err(kErrorFileNotFound);
        return base::make_err(err == ELOOP ? kErrorAccessDenied : errno_to_win32(err));
    }
    struct stat seen {};
    if (::fstat(folder.get(), &seen) != 0) return base::make_err(errno_to_win32(errno));
    if (!is_private_folder(seen, owner)) return base::make_err(kErrorAccessDenied);
    // With O_NOFOLLOW a link is opened as itself, so the check below sees the link, and the
    // descriptor keeps hold of whatever was there when it was checked.
    Fd socket(::openat(folder.get(), std::string(kPipeSocketName).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!socket) {
        const int err = errno;
        return base::make_err(err == ENOENT ? kErrorFileNotFound : errno_to_win32(err));
    }
    struct stat found {};
    if (::fstat(socket.get(), &found) != 0) return base::make_err(errno_to_win32(errno));
    if (!is_own_socket(found, owner)) return base::make_err(kErrorAccessDenied);
    return socket;
}

std::string socket_address(const Fd& socket) { return "/proc/self/fd/" + std::to_string(socket.get()); }

}  // namespace zorvan::win::linux_backend
