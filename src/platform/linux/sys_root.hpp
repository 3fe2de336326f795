#pragma once
// The folder the Linux backend reads the machine from. Every file the backend reads goes
// through one SysRoot: on a running machine the root is "/", in tests a fixture tree laid out
// like the kernel's /sys and /proc (class entries as relative symlinks into /sys/devices, as
// the kernel has them). Paths are given as the machine names them ("/sys/class/drm"); symlinks
// are followed inside the root, and a ".." that would step above the root is refused, so a
// fixture can never send a read outside its tree.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zorvan::win::linux_backend {

// A value, or the Windows error code of the failure (errno mapped by errno_to_win32).
template <class T>
using SysResult = base::Result<T, std::uint32_t>;

// An open file descriptor, closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class SysRoot {
public:
    // Sysfs text files are a page at most; the limit leaves room for /proc files of a few cores.
    static constexpr std::size_t kTextCap = std::size_t{64} * 1024;

    explicit SysRoot(std::filesystem::path root = "/");

    const std::filesystem::path& root() const { return root_; }

    // The machine path with every symlink followed inside the root ("/sys/class/drm/card0" ->
    // "/sys/devices/pci0000:00/0000:00:02.0/drm/card0"). Fails with ERROR_INVALID_PARAMETER for
    // a path that is not absolute, ERROR_ACCESS_DENIED for one that steps above the root, and
    // the mapped errno when a part is missing or unreadable.
    SysResult<std::string> resolve(std::string_view path) const;

    // Where a machine path is in the host's file system (symlinks followed inside the root).
    SysResult<std::filesystem::path> host_path(std::string_view path) const;

    bool exists(std::string_view path) const;

    // A small text file with white space trimmed at both ends (sysfs values end with a line
    // break). A file longer than cap fails with ERROR_INVALID_DATA: nothing is cut silently.
    SysResult<std::string> read_text(std::string_view path, std::size_t cap = kTextCap) const;

    // The bytes of a file, under the same cap rule.
    SysResult<std::vector<std::uint8_t>> read_bytes(std::string_view path, std::size_t cap) const;

    // The names in a folder ("." and ".." left out), sorted.
    SysResult<std::vector<std::string>> list(std::string_view dir) const;

    // open(2) of the file a machine path names (O_CLOEXEC added): device nodes for control
    // requests.
    SysResult<Fd> open(std::string_view path, int flags) const;

private:
    std::filesystem::path root_;
    std::string prefix_;  // the root as a host path prefix, "" for "/"
};

// The text of the last component of a machine path ("/sys/devices/x/drm/card0" -> "card0").
std::string_view path_name(std::string_view path);

}  // namespace zorvan::win::linux_backend
