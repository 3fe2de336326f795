#pragma once
// The checks a client makes before it connects to a pipe's socket. The client may be the
// elevated helper, running as root, so the folder at /tmp/NAME proves nothing by its name alone:
// another local user could have made it first, or put a link there. A folder is used only when
// it is a real folder (no link), owned by the user who asked for the exchange, and private to
// that user (mode 0700). The socket inside it is opened through the folder that was checked,
// without following a link, and must be a socket of that user with no second name (a hard link
// to another listener is refused before any connect); the connect then goes through that open
// descriptor, since the folder's owner can still put a link at the name after the check.
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/linux/pipe_names.hpp"
#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

// The user a pipe client works for: the caller pkexec names (PKEXEC_UID) when this process
// was started through pkexec (its real user is then root), otherwise its real user. None when
// the pkexec caller is not a plain user number.
std::optional<uid_t> requesting_user(uid_t real_user, const char* pkexec_uid);
// The same for this process.
std::optional<uid_t> requesting_user();

// Whether the folder's status shows a folder owned by the user, with no rights for others.
bool is_private_folder(const struct stat& folder, uid_t owner);

// Whether the status shows a socket the user made at this name alone: a socket, owned by the
// user, with no other name. The folder's owner can hard-link into it a socket of someone else's
// listener (a hard link is not a link O_NOFOLLOW refuses); such a file has a second name, or the
// other user as its owner once that user's own name for it is gone.
bool is_own_socket(const struct stat& socket, uid_t owner);

// The pipe's socket opened as a path only (O_PATH), inside its folder: the folder opened without
// following a link and checked with is_private_folder, the name inside it opened without
// following a link and checked, on the descriptor, with is_own_socket. ERROR_FILE_NOT_FOUND when the
// folder or the socket is not there (no such pipe), ERROR_ACCESS_DENIED when either is not what
// the owner made (a link is refused, not followed).
SysResult<Fd> open_pipe_socket(const PipeLocation& location, uid_t owner);

// The address of an opened socket through its descriptor, so the connect reaches the very file
// that was checked, whatever has been put at its name since.
std::string socket_address(const Fd& socket);

}  // namespace zorvan::win::linux_backend
