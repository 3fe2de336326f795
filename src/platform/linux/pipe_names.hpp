#pragma once
// Where a Windows pipe name lives on Linux. "\\.\pipe\NAME" is a Unix-domain socket "socket"
// in the folder /tmp/NAME, which the server end makes private to its user (mode 0700): the
// folder's name alone leads both ends (the server and a client that may run as another user,
// such as the elevated helper) to the same socket. Names compare without regard to ASCII case,
// as Windows compares pipe names.
#include <string>
#include <string_view>

#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

inline constexpr std::u16string_view kPipeNamespace = u"\\\\.\\pipe\\";
// The socket's own name inside a pipe's folder.
inline constexpr std::string_view kPipeSocketName = "socket";

struct PipeLocation {
    std::string folder;  // "/tmp/name"
    std::string socket;  // "/tmp/name/socket"
};

// Whether a CreateFileW path names a pipe.
bool is_pipe_path(std::u16string_view path);

// The socket of a pipe name; ERROR_INVALID_NAME for a name outside the namespace, one that is
// empty, too long for a socket address, "." or "..", or holds anything but ASCII letters,
// digits, ".", "_" and "-" (no other character can reach the path).
SysResult<PipeLocation> pipe_location(std::u16string_view name);

}  // namespace zorvan::win::linux_backend
