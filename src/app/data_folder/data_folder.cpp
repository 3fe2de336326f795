#include "app/data_folder/data_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace zorvan::app {

namespace fs = std::filesystem;

namespace {

using IoResult = base::Result<base::Unit, IoError>;

IoError last_error() { return IoError::from_errno(errno); }

std::string random_hex(std::size_t bytes) {
    unsigned char buf[16] = {};
    std::size_t got = 0;
    while (got < bytes && got < sizeof buf) {
        const ssize_t n = ::getrandom(buf + got, std::min(bytes, sizeof buf) - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // the name is still made unique by the exclusive create and its retries
        }
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    char hex[3];
    for (std::size_t i = 0; i < bytes && i < sizeof buf; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", buf[i]);
        out += hex;
    }
    return out;
}

IoResult write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::make_err(last_error());
        }
        done += static_cast<std::size_t>(n);
    }
    return base::Unit{};
}

// The names in the folder, read through a descriptor of its own.
std::vector<std::string> list_names(int folder_fd) {
    std::vector<std::string> names;
    const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// n for "{name}.invalid.{n}"; 0 for the bare "{name}.invalid" older builds kept.
std::optional<unsigned long> aside_number(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix)) return std::nullopt;
    std::string_view rest = entry.substr(prefix.size());
    if (rest.empty()) return 0;
    if (rest.front() != '.' || rest.size() < 2 || rest.size() > 10) return std::nullopt;
    rest.remove_prefix(1);
    unsigned long n = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n == 0 ? std::nullopt : std::optional<unsigned long>(n);
}

// Faults tests have asked for (inject_read_fault); `armed` keeps the lock off every other read.
struct InjectedFaults {
    std::mutex mutex;
    std::vector<ReadFault> pending;
};
std::atomic<bool> faults_armed{false};

InjectedFaults& injected_faults() {
    static auto* faults = new InjectedFaults;  // leaked: a detached thread may read at exit
    return *faults;
}

// The error a test asked this read of `name` to fail with at `at`, or 0.
int take_read_fault(const std::string& name, ReadFault::At at) {
    if (!faults_armed.load(std::memory_order_acquire)) return 0;
    auto& faults = injected_faults();
    std::lock_guard lock(faults.mutex);
    for (auto it = faults.pending.begin(); it != faults.pending.end(); ++it) {
        if (it->name != name || it->at != at) continue;
        if (it->after > 0) {
            --it->after;
            return 0;
        }
        const int error = it->error;
        if (--it->count <= 0) faults.pending.erase(it);
        if (faults.pending.empty()) faults_armed.store(false, std::memory_order_release);
        return error;
    }
    return 0;
}

// The plain file behind an O_PATH descriptor, opened for reading. Through the descriptor's own
// /proc entry it is exactly the file that was checked, and it is opened blocking: a lease that
// another program holds on it delays the read (until that program lets go, or the kernel breaks
// the lease) instead of failing it. Without /proc, the name is opened again without blocking and
// must still be the same file.
UniqueFd reopen_for_reading(int folder_fd, int entry_fd, const std::string& name, const struct stat& checked) {
    const std::string own = "/proc/self/fd/" + std::to_string(entry_fd);
    UniqueFd fd(::open(own.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (fd || errno != ENOENT) return fd;
    fd = UniqueFd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fd;
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) return UniqueFd();
    if (now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
        errno = EAGAIN;  // replaced between the two opens: not readable this time
        return UniqueFd();
    }
    return fd;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

IoResult create_private_dirs(const fs::path& dir) {
    if (dir.empty()) return base::Unit{};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return base::Unit{};
        return base::make_err(IoError::from_errno(EEXIST));
    }
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        auto parent = create_private_dirs(dir.parent_path());
        if (!parent.ok()) return parent;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return base::make_err(last_error());
    return base::Unit{};
}

base::Result<DataFolder, IoError> DataFolder::open(const fs::path& folder, bool create) {
    if (create) {
        if (auto made = create_private_dirs(folder); !made.ok()) return base::make_err(std::move(made).error());
    }
    const fs::path at = folder.empty() ? fs::path(".") : folder;
    UniqueFd fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return base::make_err(last_error());
    return DataFolder(std::move(fd), folder);
}

base::Result<std::string, FileFault> DataFolder::read_file(std::string_view name, std::size_t limit) const {
    using Kind = FileFault::Kind;
    const std::string n(name);
    auto unreadable = [](int error) { return base::make_err(FileFault{Kind::Unreadable, IoError::from_errno(error)}); };
    if (const int injected = take_read_fault(n, ReadFault::At::Open)) return unreadable(injected);
    // First a descriptor of the entry itself (O_PATH opens nothing: no link is followed, no pipe
    // blocks, no lease is broken), to see what stands there.
    UniqueFd entry(::openat(fd_.get(), n.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
        if (errno == ENOENT) return base::make_err(FileFault{Kind::Missing, {}});
        return unreadable(errno);
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) return unreadable(errno);
    if (S_ISLNK(st.st_mode)) return base::make_err(FileFault{Kind::Link, {}});
    if (S_ISDIR(st.st_mode)) return base::make_err(FileFault{Kind::Folder, {}});
    if (!S_ISREG(st.st_mode)) return base::make_err(FileFault{Kind::NotAFile, {}});
    if (static_cast<std::uint64_t>(st.st_size) > limit) return base::make_err(FileFault{Kind::TooLarge, {}});
    UniqueFd fd = reopen_for_reading(fd_.get(), entry.get(), n, st);
    if (!fd) return unreadable(errno);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    bool first_read = true;
    for (;;) {
        if (got == bytes.size()) {
            // The file grew while being read: read on up to the limit, and no further.
            if (bytes.size() > limit) return base::make_err(FileFault{Kind::TooLarge, {}});
            bytes.resize(std::min(limit + 1, bytes.size() * 2 + 4096));
        }
        if (first_read) {
            first_read = false;
            if (const int injected = take_read_fault(n, ReadFault::At::Read)) return unreadable(injected);
        }
        const ssize_t r = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return unreadable(errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (got > limit) return base::make_err(FileFault{Kind::TooLarge, {}});
    bytes.resize(got);
    return bytes;
}

bool DataFolder::is_link(std::string_view name) const {
    struct stat st {};
    const std::string n(name);
    return ::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

base::Result<std::string, IoError> DataFolder::write_temporary(std::string_view name, std::string_view bytes) const {
    UniqueFd fd;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temporary = std::string(name) + "." + random_hex(8) + ".tmp";
        // Exclusive: an entry of that name (a link placed there included) is never written through.
        fd = UniqueFd(
            ::openat(fd_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno != EEXIST) return base::make_err(last_error());
    }
    if (!fd) return base::make_err(IoError::from_errno(EEXIST));
    auto failed = [&](IoError error) -> base::Result<std::string, IoError> {
        discard(temporary);
        return base::make_err(std::move(error));
    };
    if (auto written = write_all(fd.get(), bytes); !written.ok()) return failed(std::move(written).error());
    // On disk before it replaces the old file: a crash must not leave an empty file.
    if (::fsync(fd.get()) != 0) return failed(last_error());
    if (::close(fd.release()) != 0) return failed(last_error());
    return temporary;
}

base::Result<base::Unit, IoError> DataFolder::commit(const std::string& temporary, std::string_view name) const {
    const std::string target(name);
    if (::renameat(fd_.get(), temporary.c_str(), fd_.get(), target.c_str()) != 0) {
        const IoError error = last_error();
        discard(temporary);
        return base::make_err(error);
    }
    ::fsync(fd_.get());  // the rename itself on disk; a failure here loses nothing written
    return base::Unit{};
}

base::Result<base::Unit, IoError> DataFolder::replace_file(std::string_view name, std::string_view bytes) const {
    auto temporary = write_temporary(name, bytes);
    if (!temporary.ok()) return base::make_err(std::move(temporary).error());
    return commit(temporary.value(), name);
}

void DataFolder::discard(const std::string& temporary) const { ::unlinkat(fd_.get(), temporary.c_str(), 0); }

void DataFolder::remove_stale_temporaries(std::string_view name) const {
    const std::string prefix = std::string(name) + ".";
    for (const std::string& entry : list_names(fd_.get())) {
        if (entry.size() >= prefix.size() + 3 && entry.starts_with(prefix) && entry.ends_with("tmp") &&
            (entry.size() == prefix.size() + 3 || entry.ends_with(".tmp"))) {
            // unlinkat removes a link itself, never what it points to.
            ::unlinkat(fd_.get(), entry.c_str(), 0);
        }
    }
}

base::Result<std::string, IoError> DataFolder::keep_aside(
    std::string_view name, const std::function<void(const std::string&)>& dropped) const {
    const std::string prefix = std::string(name) + ".invalid";
    std::vector<std::pair<unsigned long, std::string>> kept;
    for (std::string& entry : list_names(fd_.get())) {
        if (const auto n = aside_number(entry, prefix)) kept.emplace_back(*n, std::move(entry));
    }
    std::sort(kept.begin(), kept.end());
    unsigned long next = kept.empty() ? 1 : kept.back().first + 1;
    for (std::size_t i = 0; i + kKeptAsideCopies <= kept.size(); ++i) {
        if (::unlinkat(fd_.get(), kept[i].second.c_str(), 0) == 0 && dropped) dropped(kept[i].second);
    }
    const std::string source(name);
    for (int attempt = 0; attempt < 16; ++attempt, ++next) {
        const std::string aside = prefix + "." + std::to_string(next);
        // Never over an entry already there: each copy keeps its own name.
        if (::renameat2(fd_.get(), source.c_str(), fd_.get(), aside.c_str(), RENAME_NOREPLACE) == 0) {
            ::fsync(fd_.get());
            return aside;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without RENAME_NOREPLACE: the listing above chose a free name.
            if (::renameat(fd_.get(), source.c_str(), fd_.get(), aside.c_str()) == 0) return aside;
        }
        if (errno != EEXIST) return base::make_err(last_error());
    }
    return base::make_err(IoError::from_errno(EEXIST));
}

void inject_read_fault(ReadFault fault) {
    if (fault.count <= 0 || fault.error == 0) return;
    auto& faults = injected_faults();
    std::lock_guard lock(faults.mutex);
    faults.pending.push_back(std::move(fault));
    faults_armed.store(true, std::memory_order_release);
}

void clear_read_faults() {
    auto& faults = injected_faults();
    std::lock_guard lock(faults.mutex);
    faults.pending.clear();
    faults_armed.store(false, std::memory_order_release);
}

base::Result<FolderLock, IoError> FolderLock::take(const DataFolder& folder, std::string_view name) {
    const std::string n(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(::openat(folder.fd(), n.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == ELOOP && attempt == 0) {
                ::unlinkat(folder.fd(), n.c_str(), 0);
                continue;
            }
            return base::make_err(last_error());
        }
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return base::make_err(last_error());
        }
        return FolderLock(std::move(fd));
    }
    return base::make_err(IoError::from_errno(ELOOP));
}

}  // namespace zorvan::app
