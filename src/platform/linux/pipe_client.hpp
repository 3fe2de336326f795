#pragma once
// The client end of a pipe: CreateFileW of "\\.\pipe\NAME" connects to the socket the server
// end listens on (pipe_names.hpp) and answers WriteFile and ReadFile on it. A pipe that is not
// there is not found; one whose one instance is taken is busy, as on Windows. A folder or
// socket that is not the requesting user's own, a link, or a socket with a second name (a hard
// link) is refused with access denied (pipe_folder.hpp), and so is a server that runs as
// another user.
#include "platform/linux/device_opener.hpp"

namespace zorvan::win::linux_backend {

class PipeClients final : public DeviceOpener {
public:
    bool claims(std::u16string_view path) const override;
    // Only an existing pipe is opened (OPEN_EXISTING); the root is not used: a pipe is a live
    // object of this machine, never a file of a fixture tree.
    SysResult<std::unique_ptr<OpenedDevice>> open(const SysRoot& root, const OpenRequest& request) override;
};

}  // namespace zorvan::win::linux_backend
