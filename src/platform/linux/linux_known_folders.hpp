#pragma once
// Known folders on the Linux backend: the local application data folder is the XDG data home.
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxKnownFolders final : public KnownFolders {
public:
    // $XDG_DATA_HOME, else $HOME/.local/share; none when neither is set to an absolute path.
    std::optional<std::u16string> local_app_data() override;
};

}  // namespace zorvan::win::linux_backend
