#pragma once
// The checks a client makes before it connects to a pipe's socket. The client may be the
// elevated helper, running as root, so the folder at /tmp/NAME proves nothing by its name alone:
// another local user could have made it first, or put a link there. A folder is used only when
// it is a real folder (no link), owned by the user who asked for the exchange, and private to
// that user (mode 0700); the socket inside it is reached through the folder that was checked,
// and it must be a socket, not a link.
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

// The pipe's folder opened without following a link, checked with is_private_folder, with
// the socket inside it checked to be a socket. ERROR_FILE_NOT_FOUND when the folder or the
// socket is not there (no such pipe), ERROR_ACCESS_DENIED when either is not what the owner
// made.
SysResult<Fd> open_pipe_folder(const PipeLocation& location, uid_t owner);

// The address of the socket inside an open folder, through the folder's descriptor, so the
// connect goes to the folder that was checked.
std::string socket_in_folder(const Fd& folder);

}  // namespace zorvan::win::linux_backend
