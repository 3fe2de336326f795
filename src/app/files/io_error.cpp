/*
 * Turns an IoError into its two texts. kind_text maps common errno values to short lowercase
 * phrases, while describe gives the system's message with the number. When code is 0, both fall
 * back to the stored description, or to "uncategorized error" if that is empty too.
 */
#include "app/files/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace zorvan::app {

std::string IoError::kind_text() const {
    // The description is used only when code is 0; a nonzero code ignores it.
    if (code == 0) return description.empty() ? "uncategorized error" : description;
    switch (code) {
        case ENOENT: return "entity not found";
        // EACCES and EPERM both read as "permission denied".
        case EACCES:
        case EPERM: return "permission denied";
        case EEXIST: return "entity already exists";
        case ENOTDIR: return "not a directory";
        case EISDIR: return "is a directory";
        case ENOTEMPTY: return "directory not empty";
        case EROFS: return "read-only filesystem or storage medium";
        case ENOSPC: return "no storage space";
        case EDQUOT: return "filesystem quota exceeded";
        case EFBIG: return "file too large";
        case EBUSY: return "resource busy";
        case EXDEV: return "cross-device link or rename";
        case EINTR: return "operation interrupted";
        case EINVAL: return "invalid input parameter";
        case ENAMETOOLONG: return "filename too long";
        case ELOOP: return "filesystem loop or indirection limit (e.g. symlink loop)";
        case ENOMEM: return "out of memory";
        default: return "uncategorized error";  // EIO among them
    }
}

std::string IoError::describe() const {
    if (code == 0) return description.empty() ? "uncategorized error" : description;
    char buf[256];
    // GNU strerror_r returns the message, which may or may not live in buf.
    const char* msg = strerror_r(code, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zorvan::app
