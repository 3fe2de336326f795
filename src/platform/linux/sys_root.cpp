/*
 * Maps machine paths onto a host folder and reads files through it. resolve walks a path name by
 * name against the host tree, replacing each symlink with its target so that absolute links and
 * ".." stay inside the root. host_path puts the root prefix on the result, and open, read_bytes,
 * read_text, list and exists each go through it. Failures come back as Windows error codes mapped
 * from errno. Fd owns each descriptor open returns and closes it when dropped.
 */
#include "platform/linux/sys_root.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

#include "platform/win_core.hpp"

namespace zorvan::win::linux_backend {

namespace {

// Symlinks followed on one path before it counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

base::Err<std::uint32_t> errno_error(int err) { return base::make_err(errno_to_win32(err)); }

// The names of a path, empty names and "." left out.
void push_names(std::string_view path, std::deque<std::string>& names, bool front) {
    std::vector<std::string> found;
    std::size_t start = 0;
    // The <= takes the name after the last slash too: "a//b/." yields a and b. A ".." is kept for
    // resolve to handle.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") found.emplace_back(name);
        start = end + 1;
    }
    // With front set, a link target's names go before what is still pending, so they are walked
    // next and in their own order.
    if (front) {
        names.insert(names.begin(), found.begin(), found.end());
    } else {
        names.insert(names.end(), found.begin(), found.end());
    }
}

std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += "/" + name;
    // No names is the root itself.
    return out.empty() ? "/" : out;
}

// Reads a whole file of at most cap bytes.
SysResult<std::vector<std::uint8_t>> read_capped(const Fd& fd, std::size_t cap) {
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return errno_error(errno);
        }
        if (n == 0) return out;
        // Fails as soon as the total would pass cap, so nothing is truncated; a file of exactly
        // cap bytes is accepted.
        if (out.size() + static_cast<std::size_t>(n) > cap) return base::make_err(kErrorInvalidData);
        out.insert(out.end(), chunk, chunk + n);
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far before taking over other's.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// Hands the descriptor to the caller and leaves -1, so the destructor closes nothing.
int Fd::release() { return std::exchange(fd_, -1); }

// Trailing slashes are stripped so "/" becomes "" and "/fixture/" becomes "/fixture", avoiding a
// double slash when a resolved path is appended.
SysRoot::SysRoot(std::filesystem::path root) : root_(std::move(root)), prefix_(root_.string()) {
    while (!prefix_.empty() && prefix_.back() == '/') prefix_.pop_back();
}

SysResult<std::string> SysRoot::resolve(std::string_view path) const {
    // Only absolute machine paths are accepted.
    if (!path.starts_with('/')) return base::make_err(kErrorInvalidParameter);
    std::deque<std::string> pending;
    push_names(path, pending, false);
    std::vector<std::string> done;
    int links = 0;
    // pending holds the names still to walk; done holds the names already resolved, each existing
    // and not a symlink.
    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == "..") {
            // A ".." at the root is refused rather than ignored.
            if (done.empty()) return base::make_err(kErrorAccessDenied);
            // Since done holds no symlinks, dropping its last name gives the real parent.
            done.pop_back();
            continue;
        }
        done.push_back(std::move(name));
        const std::string host = prefix_ + join_names(done);
        struct stat st {};
        // Each prefix is checked with lstat, so a missing part fails with its errno and a link is
        // never followed by the host outside the root.
        if (::lstat(host.c_str(), &st) != 0) return errno_error(errno);
        if (!S_ISLNK(st.st_mode)) continue;
        // The count covers the whole path, not one name, so the 41st link met fails with ELOOP.
        if (++links > kMaxLinks) return errno_error(ELOOP);
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(host.c_str(), buf, sizeof buf);
        if (n < 0) return errno_error(errno);
        // A length that fills the buffer may be a cut target, so it fails.
        if (static_cast<std::size_t>(n) >= sizeof buf) return errno_error(ENAMETOOLONG);
        const std::string target(buf, static_cast<std::size_t>(n));
        // A relative target is read from the link's folder; an absolute one from the root.
        done.pop_back();
        if (target.starts_with('/')) done.clear();
        // Example: /sys/class/drm/card0 linking to ../../devices/x leaves done as sys, class, drm;
        // the two ".." names pop it to sys, then devices and x follow.
        push_names(target, pending, true);
    }
    return join_names(done);
}

SysResult<std::filesystem::path> SysRoot::host_path(std::string_view path) const {
    auto resolved = resolve(path);
    if (!resolved) return base::make_err(resolved.error());
    // With the root "/", the prefix is "" and the host path equals the resolved path.
    return std::filesystem::path(prefix_ + *resolved);
}

// Any failure, access denied included, counts as not existing.
bool SysRoot::exists(std::string_view path) const { return resolve(path).ok(); }

SysResult<Fd> SysRoot::open(std::string_view path, int flags) const {
    auto host = host_path(path);
    if (!host) return base::make_err(host.error());
    // O_CLOEXEC is always added to the caller's flags.
    const int fd = ::open(host->c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno_error(errno);
    return Fd(fd);
}

SysResult<std::vector<std::uint8_t>> SysRoot::read_bytes(std::string_view path, std::size_t cap) const {
    auto fd = open(path, O_RDONLY);
    if (!fd) return base::make_err(fd.error());
    // The descriptor is closed when fd goes out of scope after the read.
    return read_capped(*fd, cap);
}

SysResult<std::string> SysRoot::read_text(std::string_view path, std::size_t cap) const {
    auto bytes = read_bytes(path, cap);
    if (!bytes) return base::make_err(bytes.error());
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

SysResult<std::vector<std::string>> SysRoot::list(std::string_view dir) const {
    auto host = host_path(dir);
    if (!host) return base::make_err(host.error());
    DIR* d = ::opendir(host->c_str());
    if (d == nullptr) return errno_error(errno);
    std::vector<std::string> names;
    // Cleared so that, once readdir returns null, a nonzero errno tells a failure from the end of
    // the folder.
    errno = 0;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // Saved before closedir can change errno.
    const int err = errno;
    ::closedir(d);
    if (err != 0) return errno_error(err);
    // Sorting makes the order independent of the file system.
    std::sort(names.begin(), names.end());
    return names;
}

std::string_view path_name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes go first, so "/a/b/" gives "b"; a name with no slash comes back whole, and
    // "/" gives "".
    const auto cut = path.rfind('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace zorvan::win::linux_backend
