/*
 * Maps a \\.\pipe\NAME path to the folder /tmp/{name in lowercase} and the socket path inside it.
 * It refuses any name that could leave that folder or not fit a Unix socket address.
 */
#include "platform/linux/pipe_names.hpp"

#include <sys/un.h>

#include "base/text.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::string_view kPipeFolderBase = "/tmp/";

bool allowed(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
           c == u'-';
}

}  // namespace

bool is_pipe_path(std::u16string_view path) {
    return path.size() >= kPipeNamespace.size() &&
           base::ascii_iequal(path.substr(0, kPipeNamespace.size()), kPipeNamespace);
}

SysResult<PipeLocation> pipe_location(std::u16string_view name) {
    if (!is_pipe_path(name)) return base::make_err(kErrorInvalidName);
    const std::u16string_view own = name.substr(kPipeNamespace.size());
    // The longest name that still fits sun_path together with its terminating NUL, the /tmp/ base,
    // the '/' and the socket name.
    constexpr std::size_t kLongest =
        sizeof(sockaddr_un{}.sun_path) - 1 - kPipeFolderBase.size() - 1 - kPipeSocketName.size();
    // "." and ".." use only allowed characters but would name /tmp or / itself.
    if (own.empty() || own.size() > kLongest || own == u"." || own == u"..") return base::make_err(kErrorInvalidName);
    for (const char16_t c : own) {
        if (!allowed(c)) return base::make_err(kErrorInvalidName);
    }
    // Lowercasing makes names that differ only in letter case reach one folder.
    const std::string folder = std::string(kPipeFolderBase) + base::from_utf16(base::ascii_lower(own));
    return PipeLocation{folder, folder + "/" + std::string(kPipeSocketName)};
}

}  // namespace zorvan::win::linux_backend
